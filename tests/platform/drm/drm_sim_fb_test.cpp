// Framebuffers and plane updates of the simulated device, checked as the kernel checks
// them; what the primary plane shows reaches the display file.

#include "drm_sim_fixture.h"

#include "display_file_writer.h"
#include "fault_inject.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <drm_fourcc.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// A 64x32 XRGB8888 picture on the device: pixel (x, y) = 0x00YYXX.. with the alpha byte
// left 0, so the display file shows that the XRGB alpha is taken as opaque.
struct Picture {
    drm_mode_create_dumb buffer{};
    // Stays 0 when add_fb refused the framebuffer.
    uint32_t fb_id = 0;
};

uint32_t pattern(uint32_t x, uint32_t y)
{
    // x in the low byte and y in the next, so pattern(3, 2) is 0x0203; the top byte, alpha in
    // XRGB8888, stays 0.
    return (y << 8) | x;
}

// A whole frame of the display file.
struct Frame {
    uint32_t width = 0, height = 0, stride = 0, format = 0;
    uint64_t counter = 0;
    std::vector<uint32_t> pixels;
    // Rows hold stride / 4 pixels, padding included, so a 1280 x 4 = 5120 byte stride gives 1280
    // pixels per row.
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[y * (stride / 4) + x]; }
};

// A missing file, a short header or a wrong magic returns a Frame of zeros with no pixels.
Frame read_frame(const std::string &path)
{
    Frame frame;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return frame;
    uint8_t header[kDisplayFileHeader];
    if (pread(fd, header, sizeof(header), 0) == sizeof(header) &&
        std::memcmp(header, "PANELFB1", 8) == 0) {
        std::memcpy(&frame.width, header + 8, 4);
        std::memcpy(&frame.height, header + 12, 4);
        std::memcpy(&frame.stride, header + 16, 4);
        std::memcpy(&frame.format, header + 20, 4);
        // The 64-bit counter is read from kDisplayFileCounterAt, not from a fixed offset like the
        // fields above it.
        std::memcpy(&frame.counter, header + kDisplayFileCounterAt, 8);
        // Whole strides are read, padding and all, which at() relies on.
        frame.pixels.resize(size_t(frame.stride / 4) * frame.height);
        if (pread(fd, frame.pixels.data(), frame.pixels.size() * 4, kDisplayFileHeader) < 0)
            frame.pixels.clear();
    }
    close(fd);
    return frame;
}

class DrmSimFbTest : public DrmSimTest {
  protected:
    // The base SetUp runs first, before fd_ is opened; a failed ASSERT here stops the test before
    // its body.
    void SetUp() override
    {
        DrmSimTest::SetUp();
        fd_ = open_device();
        ASSERT_GE(fd_, 0);
    }

    // EXPECT rather than ASSERT, so a failure still returns a Picture, with fb_id 0 if the
    // framebuffer was refused.
    Picture make_picture(uint32_t format = DRM_FORMAT_XRGB8888)
    {
        Picture p;
        p.buffer = create_dumb(fd_, 64, 32, 32);
        uint64_t offset = 0;
        EXPECT_EQ(map_offset(fd_, p.buffer.handle, &offset), 0);
        void *map = mmap64(nullptr, p.buffer.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                           static_cast<off64_t>(offset));
        EXPECT_NE(map, MAP_FAILED);
        if (map != MAP_FAILED) {
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 64; ++x)
                    static_cast<uint32_t *>(map)[y * p.buffer.pitch / 4 + x] = pattern(x, y);
            munmap(map, p.buffer.size);
        }
        p.fb_id = add_fb(fd_, p.buffer, format);
        return p;
    }

    int fd_ = -1;
};

struct FbCase {
    const char *what;
    uint32_t width, height, format;
    uint32_t handle_delta; // added to the buffer's handle; ~0u: handle 0
    uint32_t pitch, offset, flags;
    // What drmModeAddFB2 should return: 0 or a negated errno.
    int result;
};

} // namespace

TEST_F(DrmSimFbTest, FramebuffersAreCheckedAsTheKernelChecksThem)
{
    drm_mode_create_dumb buffer = create_dumb(fd_, 64, 32, 32); // pitch 256, size 8192
    // With a 256-byte pitch and 8192 bytes: 252 is under 64 x 4; 33 rows need 8448; offset 4 plus
    // 32 x 256 is 8196; RGB565 needs only 128 bytes a row, so it fits.
    const FbCase cases[] = {
        {"whole buffer", 64, 32, DRM_FORMAT_ARGB8888, 0, 256, 0, 0, 0},
        {"no buffer handle", 64, 32, DRM_FORMAT_ARGB8888, ~0u, 256, 0, 0, -EINVAL},
        {"unknown handle", 64, 32, DRM_FORMAT_ARGB8888, 7, 256, 0, 0, -ENOENT},
        {"unknown format", 64, 32, fourcc_code('Y', 'U', 'Y', 'V'), 0, 256, 0, 0, -EINVAL},
        {"pitch below a row", 64, 32, DRM_FORMAT_ARGB8888, 0, 252, 0, 0, -EINVAL},
        {"taller than the buffer", 64, 33, DRM_FORMAT_ARGB8888, 0, 256, 0, 0, -EINVAL},
        {"offset past the end", 64, 32, DRM_FORMAT_ARGB8888, 0, 256, 4, 0, -EINVAL},
        {"no width", 0, 32, DRM_FORMAT_ARGB8888, 0, 256, 0, 0, -EINVAL},
        {"wider than the device", 4097, 1, DRM_FORMAT_ARGB8888, 0, 256, 0, 0, -EINVAL},
        {"modifiers", 64, 32, DRM_FORMAT_ARGB8888, 0, 256, 0, DRM_MODE_FB_MODIFIERS, -EINVAL},
        {"16-bit in a 32-bit row", 64, 32, DRM_FORMAT_RGB565, 0, 256, 0, 0, 0},
    };
    for (const FbCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Only plane 0 is set; the other three handles, pitches and offsets are 0.
        const uint32_t handles[4] = {c.handle_delta == ~0u ? 0 : buffer.handle + c.handle_delta};
        const uint32_t pitches[4] = {c.pitch};
        const uint32_t offsets[4] = {c.offset};
        uint32_t fb_id = 0;
        EXPECT_EQ(drmModeAddFB2(fd_, c.width, c.height, c.format, handles, pitches, offsets, &fb_id,
                                c.flags),
                  c.result);
        // Each accepted framebuffer is removed so the count checked below returns to 0.
        if (c.result == 0) {
            EXPECT_EQ(drmModeRmFB(fd_, fb_id), 0);
        }
    }
    EXPECT_EQ(drm_sim_counts().framebuffers, 0);
}

TEST_F(DrmSimFbTest, TwoPlaneFormatsNeedRoomForTheirSecondPlane)
{
    // 64 x 64 at 8 bpp is a 64-byte pitch and 4096 bytes, one page: NV12's chroma plane at offset
    // 4096 needs 32 more rows of 64, 2048 bytes, that are not there.
    drm_mode_create_dumb luma_only = create_dumb(fd_, 64, 64, 8); // exactly one page
    drm_mode_create_dumb nv12 = create_dumb(fd_, 64, 96, 8);
    for (const auto &c : {std::make_pair(luma_only, -EINVAL), std::make_pair(nv12, 0)}) {
        const uint32_t handles[4] = {c.first.handle, c.first.handle};
        const uint32_t pitches[4] = {c.first.pitch, c.first.pitch};
        // Both planes use one buffer, with chroma starting after the 64 luma rows.
        const uint32_t offsets[4] = {0, c.first.pitch * 64};
        uint32_t fb_id = 0;
        EXPECT_EQ(drmModeAddFB2(fd_, 64, 64, DRM_FORMAT_NV12, handles, pitches, offsets, &fb_id, 0),
                  c.second);
    }
}

TEST_F(DrmSimFbTest, FramebufferKeepsItsBufferAfterTheHandleGoes)
{
    Picture p = make_picture();
    ASSERT_EQ(destroy_dumb(fd_, p.buffer.handle), 0);
    EXPECT_EQ(drm_sim_counts().buffers, 0);
    uint32_t pixel = 0;
    // The framebuffer still reads the buffer's pixels after the handle and buffer count are gone.
    ASSERT_TRUE(drm_sim_fb_pixel(p.fb_id, 3, 2, &pixel));
    EXPECT_EQ(pixel, pattern(3, 2));
    EXPECT_EQ(drmModeRmFB(fd_, p.fb_id), 0);
    EXPECT_FALSE(drm_sim_fb_pixel(p.fb_id, 3, 2, &pixel));
    EXPECT_EQ(drmModeRmFB(fd_, p.fb_id), -ENOENT);
}

TEST_F(DrmSimFbTest, FramebufferIsRemovedOnlyByItsOwnFile)
{
    Picture p = make_picture();
    int other = open_device();
    // A framebuffer made on fd_ is unknown to another descriptor of the same device.
    EXPECT_EQ(drmModeRmFB(other, p.fb_id), -ENOENT);
    EXPECT_EQ(drmModeRmFB(fd_, p.fb_id), 0);
}

TEST_F(DrmSimFbTest, PlaneUpdatesAreCheckedAsTheKernelChecksThem)
{
    DrmSimLayout layout = drm_sim_default_layout();
    // Blanking the mode of the second CRTC is what the "disabled CRTC" case relies on.
    layout.crtcs[1].mode = {};
    use_layout(layout);
    // The fd_ from SetUp predates this layout, so a new descriptor is opened after use_layout.
    fd_ = open_device();
    Picture p = make_picture();
    drm_mode_create_dumb nv12_buffer = create_dumb(fd_, 64, 48, 8);
    const uint32_t handles[4] = {nv12_buffer.handle, nv12_buffer.handle};
    const uint32_t pitches[4] = {nv12_buffer.pitch, nv12_buffer.pitch};
    // A 64 x 32 NV12 framebuffer: 32 luma rows of 64 bytes, then chroma at 2048.
    const uint32_t offsets[4] = {0, nv12_buffer.pitch * 32};
    uint32_t nv12 = 0;
    ASSERT_EQ(drmModeAddFB2(fd_, 64, 32, DRM_FORMAT_NV12, handles, pitches, offsets, &nv12, 0), 0);
    struct Case {
        const char *what;
        uint32_t plane, crtc, fb;
        int32_t x;
        // Source values are 16.16 fixed point, so 64 << 16 is 64 pixels.
        uint32_t w, h, src_x, src_w, src_h;
        int result;
    } const cases[] = {
        {"whole picture", 70, 40, p.fb_id, 0, 64, 32, 0, 64 << 16, 32 << 16, 0},
        {"part of it, placed", 70, 40, p.fb_id, 100, 32, 16, 8 << 16, 32 << 16, 16 << 16, 0},
        {"unknown plane", 69, 40, p.fb_id, 0, 64, 32, 0, 64 << 16, 32 << 16, -ENOENT},
        {"unknown framebuffer", 70, 40, p.fb_id + 9, 0, 64, 32, 0, 64 << 16, 32 << 16, -ENOENT},
        {"unknown CRTC", 70, 39, p.fb_id, 0, 64, 32, 0, 64 << 16, 32 << 16, -ENOENT},
        {"CRTC the plane cannot drive", 70, 41, p.fb_id, 0, 64, 32, 0, 64 << 16, 32 << 16, -EINVAL},
        {"format the plane cannot show", 70, 40, nv12, 0, 64, 32, 0, 64 << 16, 32 << 16, -EINVAL},
        {"source wider than the framebuffer", 70, 40, p.fb_id, 0, 65, 32, 0, 65 << 16, 32 << 16,
         -ENOSPC},
        {"source past the right edge", 70, 40, p.fb_id, 0, 64, 32, 1 << 16, 64 << 16, 32 << 16,
         -ENOSPC},
        {"scaled", 70, 40, p.fb_id, 0, 128, 32, 0, 64 << 16, 32 << 16, -ERANGE},
        {"position overflows", 70, 40, p.fb_id, INT_MAX, 64, 32, 0, 64 << 16, 32 << 16, -ERANGE},
        {"empty", 70, 40, p.fb_id, 0, 0, 0, 0, 0, 0, -EINVAL},
        {"disabled CRTC", 73, 41, p.fb_id, 0, 64, 32, 0, 64 << 16, 32 << 16, -EINVAL},
    };
    // Sources past the edge: x 0 width 65, or x 1 width 64, both end at 65 in a 64-pixel
    // framebuffer; 128 wide from 64 is scaling; INT_MAX plus 64 overflows the position.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DrmSimPlaneState before;
        drm_sim_plane_state(c.plane, &before);
        EXPECT_EQ(drmModeSetPlane(fd_, c.plane, c.crtc, c.fb, 0, c.x, 0, c.w, c.h, c.src_x, 0,
                                  c.src_w, c.src_h),
                  c.result);
        DrmSimPlaneState after;
        drm_sim_plane_state(c.plane, &after);
        // The plane's update count goes up only for accepted updates, so a refused one leaves no
        // trace.
        EXPECT_EQ(after.updates, before.updates + (c.result == 0 ? 1 : 0));
    }
    // Every case after "part of it, placed" is refused, so the plane still shows that one.
    DrmSimPlaneState shown;
    ASSERT_TRUE(drm_sim_plane_state(70, &shown));
    EXPECT_EQ(shown.fb_id, p.fb_id);
    EXPECT_EQ(shown.crtc_id, 40u);
    EXPECT_EQ(shown.crtc_x, 100);
    EXPECT_EQ(shown.crtc_w, 32u);
    EXPECT_EQ(shown.src_x, 8u << 16);
    EXPECT_EQ(shown.src_h, 16u << 16);
}

TEST_F(DrmSimFbTest, PrimaryPlaneShowsOnTheDisplayFile)
{
    const std::string display = root_.dir() + "/screen.fb";
    // Set before the update, so the primary plane's picture goes to this file.
    setenv("PANEL_DISPLAY_FILE", display.c_str(), 1);
    Picture p = make_picture();
    ASSERT_EQ(drmModeSetPlane(fd_, 70, 40, p.fb_id, 0, 100, 50, 32, 16, 8 << 16, 4 << 16, 32 << 16,
                              16 << 16),
              0);
    Frame frame = read_frame(display);
    ASSERT_EQ(frame.width, 1280u) << "the CRTC's mode";
    EXPECT_EQ(frame.height, 720u);
    EXPECT_EQ(frame.stride, 1280u * 4);
    EXPECT_EQ(frame.format, kDisplayFileFormatBgra8888);
    EXPECT_EQ(frame.counter, 1u);
    // The plane sits at (100, 50) showing source (8, 4); XRGB's 0 alpha is written as 0xff.
    EXPECT_EQ(frame.at(100, 50), 0xff000000 | pattern(8, 4));
    // (131, 65) is 31 right and 15 down inside the 32 x 16 plane, source (8 + 31, 4 + 15) = (39,
    // 19).
    EXPECT_EQ(frame.at(131, 65), 0xff000000 | pattern(39, 19));
    EXPECT_EQ(frame.at(99, 50), 0xff000000u) << "black around the plane";
    // x 132 is one past the plane's right edge.
    EXPECT_EQ(frame.at(132, 65), 0xff000000u);

    ASSERT_EQ(drmModeSetPlane(fd_, 71, 40, p.fb_id, 0, 0, 0, 64, 32, 0, 0, 64 << 16, 32 << 16), 0);
    // Plane 71 is not the primary plane, so the counter stays at 1.
    EXPECT_EQ(read_frame(display).counter, 1u) << "an overlay plane is not the screen";

    ASSERT_EQ(drmModeRmFB(fd_, p.fb_id), 0);
    DrmSimPlaneState state;
    ASSERT_TRUE(drm_sim_plane_state(70, &state));
    EXPECT_EQ(state.fb_id, 0u) << "removing a shown framebuffer turns its plane off";
    frame = read_frame(display);
    // Removing the shown framebuffer writes a new, black frame with counter 2.
    EXPECT_EQ(frame.counter, 2u);
    EXPECT_EQ(frame.at(100, 50), 0xff000000u);
}

TEST_F(DrmSimFbTest, ArgbPixelsKeepTheirAlphaOnTheDisplayFile)
{
    const std::string display = root_.dir() + "/screen.fb";
    setenv("PANEL_DISPLAY_FILE", display.c_str(), 1);
    Picture p = make_picture(DRM_FORMAT_ARGB8888);
    ASSERT_EQ(drmModeSetPlane(fd_, 70, 40, p.fb_id, 0, 0, 0, 64, 32, 0, 0, 64 << 16, 32 << 16), 0);
    // ARGB8888 keeps the 0 alpha byte, so the file holds pattern(5, 6) with no 0xff added.
    EXPECT_EQ(read_frame(display).at(5, 6), pattern(5, 6));
}

TEST_F(DrmSimFbTest, HandleEventDeliversQueuedPageFlips)
{
    struct Seen {
        int calls = 0;
        unsigned sequence = 0, crtc = 99;
    };
    // Static because page_flip_handler takes a plain function pointer, which only a lambda without
    // captures converts to; reset so repeated runs start from zero.
    static Seen seen;
    seen = Seen();
    int cookie = 5;
    drm_sim_queue_flip(fd_, &cookie, 11, 3, 4);
    drm_sim_queue_flip(fd_, &cookie, 12, 3, 5);
    drmEventContext ctx;
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.version = 2;
    ctx.page_flip_handler = [](int, unsigned sequence, unsigned, unsigned, void *data) {
        // Adds 100 instead of 1 if the user data is not the cookie, so a wrong pointer shows in
        // the count.
        seen.calls += *static_cast<int *>(data) == 5 ? 1 : 100;
        seen.sequence = sequence;
    };
    EXPECT_EQ(drmHandleEvent(fd_, &ctx), 0);
    EXPECT_EQ(seen.calls, 2);
    // Both queued flips arrive in one call, the later one last.
    EXPECT_EQ(seen.sequence, 12u);
    EXPECT_EQ(drmHandleEvent(fd_, &ctx), 0);
    EXPECT_EQ(seen.calls, 2) << "each event once";

    drm_sim_queue_flip(fd_, &cookie, 13, 0, 0);
    ctx.version = 3;
    // With version 3, page_flip_handler2 is called; calls staying at 2 shows the older handler was
    // not.
    ctx.page_flip_handler2 = [](int, unsigned sequence, unsigned, unsigned, unsigned crtc, void *) {
        seen.sequence = sequence;
        seen.crtc = crtc;
    };
    EXPECT_EQ(drmHandleEvent(fd_, &ctx), 0);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.sequence, 13u);
}

TEST_F(DrmSimFbTest, PlaneAndFramebufferCallsFailWithTheArmedCode)
{
    Picture p = make_picture();
    fault_inject("drmModeSetPlane", EBUSY);
    fault_inject("drmModeAddFB2", ENOMEM);
    fault_inject("drmModeRmFB", EPERM);
    fault_inject("drmHandleEvent", EINTR);
    fault_inject("drmModeObjectSetProperty", EACCES);
    fault_inject("drmSetClientCap", EACCES);
    EXPECT_EQ(drmModeSetPlane(fd_, 70, 40, p.fb_id, 0, 0, 0, 64, 32, 0, 0, 64 << 16, 32 << 16),
              -EBUSY);
    // add_fb gives 0 when drmModeAddFB2 fails.
    EXPECT_EQ(add_fb(fd_, p.buffer, DRM_FORMAT_XRGB8888), 0u);
    EXPECT_EQ(drmModeRmFB(fd_, p.fb_id), -EPERM);
    drmEventContext ctx{};
    // drmHandleEvent fails with -1 and errno, while the mode calls above return the negated code.
    EXPECT_EQ(drmHandleEvent(fd_, &ctx), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(drmModeObjectSetProperty(fd_, 70, DRM_MODE_OBJECT_PLANE, 77, 1), -EACCES);
    EXPECT_EQ(drmSetClientCap(fd_, DRM_CLIENT_CAP_ATOMIC, 1), -1);
    EXPECT_EQ(fault_pending(), 0u);
    // The picture's framebuffer remains, since both the added one and its removal failed.
    EXPECT_EQ(drm_sim_counts().framebuffers, 1);
}

TEST_F(DrmSimFbTest, ThreadsShareTheDeviceSafely)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&failures] {
            // Each thread has its own descriptor and, on it, runs 40 rounds of create, add, map,
            // unmap, remove and destroy.
            int fd = open_node();
            for (int i = 0; i < 40 && fd >= 0; ++i) {
                drm_mode_create_dumb buffer = create_dumb(fd, 64, 32, 32);
                uint32_t fb_id = add_fb(fd, buffer, DRM_FORMAT_XRGB8888);
                uint64_t offset = 0;
                void *map = map_offset(fd, buffer.handle, &offset) == 0
                                ? mmap64(nullptr, buffer.size, PROT_READ | PROT_WRITE, MAP_SHARED,
                                         fd, static_cast<off64_t>(offset))
                                : MAP_FAILED;
                // A refused framebuffer or mapping counts as a failure; cleanup runs either way.
                if (fb_id == 0 || map == MAP_FAILED)
                    failures++;
                else
                    munmap(map, buffer.size);
                drmModeRmFB(fd, fb_id);
                destroy_dumb(fd, buffer.handle);
            }
            if (fd < 0)
                failures++;
            else
                drmClose(fd);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    DrmSimCounts counts = drm_sim_counts();
    EXPECT_EQ(counts.buffers, 0);
    EXPECT_EQ(counts.framebuffers, 0);
    EXPECT_EQ(counts.mappings, 0);
    // Nothing is reaped at drmClose, because each round already released what it made.
    EXPECT_EQ(counts.reaped, 0);
}
