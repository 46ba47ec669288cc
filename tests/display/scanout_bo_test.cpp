// Buffer objects and a client's own buffers on the simulated device.

#include "scanout_fixture.h"

#include "fault_inject.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Every test starts with init() done; create() captures bo_create's stdout and stderr into last_
// for the message checks.
class BufferObject : public ScanoutTest {
  protected:
    void SetUp() override
    {
        ScanoutTest::SetUp();
        ASSERT_EQ(init(), 0);
    }

    drm_bo *create(int width, int height, uint32_t fourcc)
    {
        drm_bo *bo = nullptr;
        last_ = capture_output([&] { bo = bo_create(pdev, width, height, fourcc); },
                               Captured::out_and_err);
        return bo;
    }
};

// The buffer that the set-up's UI buffers do not account for.
uint32_t client_handle()
{
    // Returns the first simulator handle that belongs to neither UI buffer, or 0 if there is none.
    // It is only meaningful when exactly one client buffer exists.
    for (uint32_t handle : drm_sim_handles())
        if (handle != pdev->ui_bo[0]->handle && handle != pdev->ui_bo[1]->handle)
            return handle;
    return 0;
}

// Returns the first exported descriptor that belongs to neither UI buffer, or -1 if there is none;
// it pairs with client_handle in the same way.
int client_prime_fd()
{
    for (int fd : drm_sim_prime_fds())
        if (fd != pdev->ui_bo[0]->buf_fd && fd != pdev->ui_bo[1]->buf_fd)
            return fd;
    return -1;
}

} // namespace

// A 640-pixel ARGB row is 2560 bytes. The buffer is exported as a DMA-BUF whose descriptor
// resolves back to the same handle, and bo_create prints that descriptor. The pixel written at
// word 7 * 640 + 9 reads back from the framebuffer at (9, 7), because the pitch is exactly 640
// words.
TEST_F(BufferObject, CreatesAMappedExportedBufferWithItsFramebuffer)
{
    drm_bo *bo = create(640, 480, DRM_FORMAT_ARGB8888);
    ASSERT_NE(bo, nullptr);
    DrmSimBufferInfo buffer;
    ASSERT_TRUE(drm_sim_buffer(bo->handle, &buffer));
    EXPECT_EQ(bo->fd, pdev->fd);
    EXPECT_EQ(bo->size, buffer.size);
    EXPECT_EQ(bo->pitch, 2560u);
    EXPECT_EQ(bo->reserved, 0u);
    EXPECT_GT(bo->buf_fd, 0);
    EXPECT_EQ(drm_sim_prime_handle(bo->buf_fd), bo->handle);
    EXPECT_EQ(last_.out, "bo_create buf_fd = " + std::to_string(bo->buf_fd) + "\n");
    EXPECT_EQ(last_.err, "");

    DrmSimFramebufferInfo fb;
    ASSERT_TRUE(drm_sim_framebuffer(bo->fb_id, &fb));
    EXPECT_EQ(fb.format, static_cast<uint32_t>(DRM_FORMAT_ARGB8888));
    EXPECT_EQ(fb.width, 640u);
    EXPECT_EQ(fb.height, 480u);
    static_cast<uint32_t *>(bo->ptr)[7 * 640 + 9] = 0x12345678;
    uint32_t pixel = 0;
    ASSERT_TRUE(drm_sim_fb_pixel(bo->fb_id, 9, 7, &pixel));
    EXPECT_EQ(pixel, 0x12345678u) << "the mapping is the device's memory";

    // bo_destroy must release the mapping, the export, the framebuffer and the dumb buffer,
    // leaving only the UI buffers.
    bo_destroy(pdev, bo);
    expect_only_ui_buffers();
}

// NV12 is allocated as 8 bpp with 1080 * 3 / 2 = 1620 rows. The framebuffer keeps the picture
// height and puts both planes in the same handle, with the chroma plane starting pitch * 1080
// bytes in. There is no third plane.
TEST_F(BufferObject, AllocatesNv12AsAnEightBitPictureHalfAgainAsTall)
{
    drm_bo *bo = create(1920, 1080, DRM_FORMAT_NV12);
    ASSERT_NE(bo, nullptr);
    DrmSimBufferInfo buffer;
    ASSERT_TRUE(drm_sim_buffer(bo->handle, &buffer));
    EXPECT_EQ(buffer.bpp, 8u);
    EXPECT_EQ(buffer.width, 1920u);
    EXPECT_EQ(buffer.height, 1620u);
    DrmSimFramebufferInfo fb;
    ASSERT_TRUE(drm_sim_framebuffer(bo->fb_id, &fb));
    EXPECT_EQ(fb.height, 1080u) << "the picture's height, not the allocation's";
    EXPECT_EQ(fb.handles[0], bo->handle);
    EXPECT_EQ(fb.handles[1], bo->handle);
    EXPECT_EQ(fb.pitches[1], bo->pitch);
    EXPECT_EQ(fb.offsets[0], 0u);
    EXPECT_EQ(fb.offsets[1], bo->pitch * 1080);
    EXPECT_EQ(fb.handles[2], 0u);
    bo_destroy(pdev, bo);
}

// Every RGB format in the table is allocated at 32 bpp and at the picture height. The two-plane
// formats use 8 bpp: NV12 at 64x32 gets 48 rows (32 * 3 / 2) and NV16 gets 64 rows (32 * 2). Their
// second plane starts pitch * 32 bytes in.
TEST_F(BufferObject, LaysOutEveryKnownFormat)
{
    struct Case {
        uint32_t fourcc;
        uint32_t bpp, alloc_height;
        bool second_plane;
    } const cases[] = {
        {DRM_FORMAT_RGB888, 32, 32, false},   {DRM_FORMAT_BGR888, 32, 32, false},
        {DRM_FORMAT_RGBA8888, 32, 32, false}, {DRM_FORMAT_BGRA8888, 32, 32, false},
        {DRM_FORMAT_ABGR8888, 32, 32, false}, {DRM_FORMAT_ARGB8888, 32, 32, false},
        {DRM_FORMAT_RGB565, 32, 32, false},   {DRM_FORMAT_BGR565, 32, 32, false},
        {DRM_FORMAT_RGB332, 32, 32, false},   {DRM_FORMAT_NV12, 8, 48, true},
        {DRM_FORMAT_NV16, 8, 64, true},
    };
    for (const Case &c : cases) {
        // The trace labels each case by the fourcc's four bytes printed as characters.
        SCOPED_TRACE(std::string(reinterpret_cast<const char *>(&c.fourcc), 4));
        drm_bo *bo = create(64, 32, c.fourcc);
        ASSERT_NE(bo, nullptr) << last_.err;
        DrmSimBufferInfo buffer;
        ASSERT_TRUE(drm_sim_buffer(bo->handle, &buffer));
        EXPECT_EQ(buffer.bpp, c.bpp);
        EXPECT_EQ(buffer.height, c.alloc_height);
        DrmSimFramebufferInfo fb;
        ASSERT_TRUE(drm_sim_framebuffer(bo->fb_id, &fb));
        EXPECT_EQ(fb.format, c.fourcc);
        EXPECT_EQ(fb.pitches[0], bo->pitch);
        EXPECT_EQ(fb.handles[1], c.second_plane ? bo->handle : 0u);
        EXPECT_EQ(fb.offsets[1], c.second_plane ? bo->pitch * 32 : 0u);
        bo_destroy(pdev, bo);
    }
    expect_only_ui_buffers();
}

// YUYV gets as far as the export, which prints the buf_fd line, and then fails at adding the
// framebuffer; everything allocated up to that point is released.
TEST_F(BufferObject, UnknownFourccLeavesNothingAllocated)
{
    EXPECT_EQ(create(64, 64, fourcc_code('Y', 'U', 'Y', 'V')), nullptr);
    EXPECT_EQ(last_.err, "add fb failed\n");
    EXPECT_EQ(last_.out.rfind("bo_create buf_fd = ", 0), 0u) << last_.out;
    expect_only_ui_buffers();
}

TEST_F(BufferObject, FailureAtEachStepLeavesNothingBehind)
{
    struct Case {
        const char *fault;
        const char *message;
        bool buf_fd_line; // printed before the mapping and the framebuffer
    } const cases[] = {
        {"DRM_IOCTL_MODE_CREATE_DUMB", "create dumb failed\n", false},
        {"DRM_IOCTL_PRIME_HANDLE_TO_FD", "handle_to_fd failed\n", false},
        {"DRM_IOCTL_MODE_MAP_DUMB", "map bo failed\n", true},
        {"drm_sim_map_offset", "map bo failed\n", true},
        {"drmModeAddFB2", "add fb failed\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        fault_inject(c.fault, ENOMEM);
        EXPECT_EQ(create(320, 240, DRM_FORMAT_ARGB8888), nullptr);
        // A fault still pending would mean the call never reached that step, so the message check
        // would prove nothing.
        EXPECT_EQ(fault_pending(), 0u);
        EXPECT_EQ(last_.err, c.message);
        EXPECT_EQ(last_.out.find("bo_create buf_fd = ") != std::string::npos, c.buf_fd_line);
        expect_only_ui_buffers();
    }
}

// free_fb's debug line reports the framebuffer count and bpp as they were before it zeroes them.
TEST_F(BufferObject, FreeFbTellsWhatItClears)
{
    setenv("MJPG_DRM_DEBUG", "", 1);
    CapturedOutput out = capture_output([] { free_fb(pdev); }, Captured::out_and_err);
    EXPECT_TRUE(has_debug_line(out.out, "free_fb", "Free fb, num: 2, bpp: 32")) << out.out;
    EXPECT_EQ(pdev->fb_num, 0);
    EXPECT_EQ(pdev->bpp, 0);
}

// Without a device, allocation returns null and leaves every output untouched, and destroy returns
// -1.
TEST_F(ScanoutTest, ClientBufferNeedsADevice)
{
    int dma_fd = -7;
    uint32_t handle = 7, size = 7;
    EXPECT_EQ(scanout_buf_alloc(64, 64, 32, &dma_fd, &handle, &size, 0), nullptr);
    EXPECT_EQ(dma_fd, -7);
    EXPECT_EQ(handle, 7u);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(scanout_buf_destroy(5, 1, &dma_fd, 4), -1);
}

// A client buffer is a dumb buffer that is mapped and exported, with no framebuffer: the simulator
// still counts only the two UI framebuffers. Its reported size equals the simulator's allocation,
// so the whole mapping can be written.
TEST_F(BufferObject, ClientBufferComesWithItsHandleSizeAndDescriptor)
{
    int dma_fd = -1;
    uint32_t handle = 0, size = 0;
    void *map = scanout_buf_alloc(320, 200, 16, &dma_fd, &handle, &size, 0);
    ASSERT_NE(map, nullptr);
    DrmSimBufferInfo buffer;
    ASSERT_TRUE(drm_sim_buffer(handle, &buffer));
    EXPECT_EQ(buffer.bpp, 16u);
    EXPECT_EQ(size, buffer.size);
    EXPECT_EQ(drm_sim_prime_handle(dma_fd), handle);
    std::memset(map, 0x3c, size);
    EXPECT_EQ(drm_sim_counts().framebuffers, 2) << "no framebuffer of its own";
    EXPECT_EQ(scanout_buf_destroy(dma_fd, handle, map, size), 0);
    expect_only_ui_buffers();
}

// With null output pointers the buffer is still allocated and mapped; 320 * 4 * 200 - 1 is its
// last byte. The handle and descriptor are then recovered from the simulator so that the buffer
// can be destroyed.
TEST_F(BufferObject, ClientBufferWithoutOutputPointersIsStillUsable)
{
    auto *map =
        static_cast<uint8_t *>(scanout_buf_alloc(320, 200, 32, nullptr, nullptr, nullptr, 0));
    ASSERT_NE(map, nullptr);
    map[320 * 4 * 200 - 1] = 0x42;
    EXPECT_EQ(map[320 * 4 * 200 - 1], 0x42);
    const uint32_t handle = client_handle();
    DrmSimBufferInfo buffer;
    ASSERT_TRUE(drm_sim_buffer(handle, &buffer));
    EXPECT_EQ(
        scanout_buf_destroy(client_prime_fd(), handle, map, static_cast<uint32_t>(buffer.size)), 0);
    expect_only_ui_buffers();
}

// Faults at each step must free what came before. The messages differ from bo_create's for the
// same steps.
TEST_F(BufferObject, ClientBufferFailureAtEachStepLeavesNothingBehind)
{
    struct Case {
        const char *fault;
        const char *message;
    } const cases[] = {
        {"DRM_IOCTL_MODE_CREATE_DUMB", "failed to create dumb buffer\n"},
        {"DRM_IOCTL_PRIME_HANDLE_TO_FD", "handle_to_fd failed\n"},
        {"DRM_IOCTL_MODE_MAP_DUMB", "failed to create map dumb\n"},
        {"drm_sim_map_offset", "failed to mmap buffer\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        fault_inject(c.fault, EIO);
        void *map = nullptr;
        CapturedOutput out = capture_output(
            [&] { map = scanout_buf_alloc(64, 64, 32, nullptr, nullptr, nullptr, 0); },
            Captured::out_and_err);
        EXPECT_EQ(map, nullptr);
        EXPECT_EQ(out.err, c.message);
        expect_only_ui_buffers();
    }
}

// A null address is refused with -1 before anything is released, so the same buffer can still be
// destroyed properly afterwards.
TEST_F(BufferObject, ClientBufferDestroyNeedsAnAddress)
{
    int dma_fd = -1;
    uint32_t handle = 0, size = 0;
    void *map = scanout_buf_alloc(64, 64, 32, &dma_fd, &handle, &size, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(scanout_buf_destroy(dma_fd, handle, nullptr, size), -1);
    DrmSimBufferInfo buffer;
    EXPECT_TRUE(drm_sim_buffer(handle, &buffer)) << "the dumb buffer stays";
    EXPECT_EQ(drm_sim_prime_handle(dma_fd), handle) << "the descriptor stays";
    EXPECT_EQ(scanout_buf_destroy(dma_fd, handle, map, size), 0);
}

// When the kernel refuses the destroy, the call returns -1 but has already unmapped and closed its
// descriptor. The test then destroys the dumb buffer itself so that it does not outlive the test.
TEST_F(BufferObject, RefusedDestroyStillUnmapsAndClosesTheDescriptor)
{
    int dma_fd = -1;
    uint32_t handle = 0, size = 0;
    void *map = scanout_buf_alloc(64, 64, 32, &dma_fd, &handle, &size, 0);
    ASSERT_NE(map, nullptr);
    fault_inject("DRM_IOCTL_MODE_DESTROY_DUMB", EPERM);
    int ret = 0;
    CapturedOutput out = capture_output(
        [&] { ret = scanout_buf_destroy(dma_fd, handle, map, size); }, Captured::out_and_err);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(out.err, "failed to destory dumb\n");
    DrmSimCounts counts = drm_sim_counts();
    EXPECT_EQ(counts.mappings, 2);
    EXPECT_EQ(counts.descriptors, 3);
    EXPECT_EQ(counts.buffers, 3) << "the kernel kept it";
    drm_mode_destroy_dumb req{};
    req.handle = handle;
    EXPECT_EQ(drmIoctl(pdev->fd, DRM_IOCTL_MODE_DESTROY_DUMB, &req), 0);
}

// A descriptor 0 that cannot be moved above 0 is no export: the buffer goes, with the
// export's message, and nothing is handed out.
TEST_F(BufferObject, ExportLeftAtDescriptorZeroFailsTheCall)
{
    // Each case allocates, releases whatever it got, and reports whether it got anything.
    struct Case {
        const char *what;
        std::function<bool()> call; // true when the call handed something out
    } const cases[] = {
        {"bo_create",
         [] {
             drm_bo *bo = bo_create(pdev, 64, 64, DRM_FORMAT_ARGB8888);
             bo_destroy(pdev, bo);
             return bo != nullptr;
         }},
        {"scanout_buf_alloc",
         [] {
             int dma_fd = -1;
             uint32_t handle = 0, size = 0;
             void *map = scanout_buf_alloc(64, 64, 32, &dma_fd, &handle, &size, 0);
             if (map != nullptr)
                 scanout_buf_destroy(dma_fd, handle, map, size);
             return map != nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // handed_out starts true, so a call that never ran cannot pass as a refusal.
        bool ready = false, handed_out = true;
        CapturedOutput out = capture_output(
            [&] {
                // The descriptor limit holds only inside this scope, so the checks and clean-up
                // after it run with descriptors available again.
                DescriptorsExhausted exhausted;
                ready = exhausted.ready();
                handed_out = c.call();
            },
            Captured::out_and_err);
        ASSERT_TRUE(ready) << "the descriptor limit could not be set up";
        EXPECT_FALSE(handed_out);
        EXPECT_EQ(out.err, "handle_to_fd failed\n");
        EXPECT_EQ(out.out, "") << "no buf_fd line for a failed export";
        expect_only_ui_buffers();
    }
}

// The record goes with its mapping even when the caller has no device record to give.
TEST_F(BufferObject, DestroyWithoutTheDeviceRecordStillUnmaps)
{
    // With a null device record, bo_destroy must still unmap and release the buffer's resources.
    drm_bo *bo = create(64, 64, DRM_FORMAT_ARGB8888);
    ASSERT_NE(bo, nullptr);
    expect_device_holds(3, 3, 3, 4);
    bo_destroy(nullptr, bo);
    expect_only_ui_buffers();
}

// Each UI buffer's DMA-BUF descriptor maps that buffer's own pixels, read-only as it
// was exported; showing the buffers adds no mapping of the client's.
TEST_F(BufferObject, EachUiBufferExportMapsItsOwnPixels)
{
    // Each UI buffer is filled with its own colour and shown, so a mapping of the wrong buffer
    // would show the other colour.
    const uint32_t colours[] = {0xff112233, 0xff445566};
    for (int i = 0; i < 2; ++i) {
        drm_bo *bo = pdev->ui_bo[i];
        std::fill_n(static_cast<uint32_t *>(bo->ptr), bo->size / 4, colours[i]);
        capture_output([bo] { setdrmdisp(bo); }, Captured::out_and_err);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const drm_bo *bo = pdev->ui_bo[i];
        auto *pixels = static_cast<uint32_t *>(
            mmap64(nullptr, bo->size, PROT_READ, MAP_SHARED, bo->buf_fd, 0));
        ASSERT_NE(static_cast<void *>(pixels), MAP_FAILED) << std::strerror(errno);
        EXPECT_EQ(pixels[0], colours[i]);
        EXPECT_EQ(pixels[bo->size / 4 - 1], colours[i]);
        munmap(pixels, bo->size);
        // errno is cleared first so that the EACCES check can only come from this mmap's refusal
        // of write access.
        errno = 0;
        EXPECT_EQ(mmap64(nullptr, bo->size, PROT_READ | PROT_WRITE, MAP_SHARED, bo->buf_fd, 0),
                  MAP_FAILED);
        EXPECT_EQ(errno, EACCES);
    }
    expect_only_ui_buffers();
}
