/*
 * Runs the engine from several threads at once. Independent chains of rotate then blend must each
 * get their own picture. A handle released and imported anew while another thread keeps using it
 * must give only success or a refusal.
 */
#include "rga_pictures.h"
#include "rga_testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(RgaThreads, OperationsOnSeveralThreadsGiveEachItsOwnResult)
{
    constexpr int kThreads = 4, kRounds = 20;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            // Each thread gets its own luma (40, 90, 140 or 190), so a result taken from another
            // thread's pictures lies far outside the tolerance of 2.
            uint8_t luma = static_cast<uint8_t>(40 + 50 * t);
            Nv12Picture camera(64, 96), turned(96, 64);
            BgraPicture ui(48, 32), out(48, 32);
            camera.fill(luma, 128, 128);
            for (int round = 0; round < kRounds; ++round) {
                // The expected colour is the camera's own, so ui, a fresh all-zero buffer, must
                // add nothing to out.
                bool ok = imrotate_t(camera.image(), turned.image(), IM_HAL_TRANSFORM_ROT_90, 1) ==
                              IM_STATUS_SUCCESS &&
                          imblend_t(turned.image(), ui.image(), out.image(),
                                    IM_ALPHA_BLEND_DST_OVER, 1) == IM_STATUS_SUCCESS;
                // Failures are counted rather than asserted, and checked once all threads are
                // joined.
                if (!ok || bgra_distance(out.at(20, 20), yuv_to_bgra(luma, 128, 128)) > 2)
                    ++wrong;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Every thread's pictures are destroyed by now, so no handle may remain.
    EXPECT_EQ(rga_test_handle_count(), 0u);
}

TEST(RgaThreads, ReleasingAHandleWhileAnotherThreadUsesItIsSafe)
{
    BgraPicture src(256, 256), out(256, 256);
    src.fill({9, 9, 9, 255});
    rga_buffer_t out_image = out.image();
    im_handle_param_t param{256, 256, RK_FORMAT_BGRA_8888};
    // This handle is imported outside TestBuffer, so the test owns it and releases it by hand at
    // the end. It is atomic because the main thread replaces it while the user thread reads it.
    std::atomic<rga_buffer_handle_t> handle{importbuffer_fd(src.buffer.fd(), &param)};
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread user([&] {
        while (!done.load()) {
            rga_buffer_t image =
                wrapbuffer_handle_t(handle.load(), 256, 256, 256, 256, RK_FORMAT_BGRA_8888);
            IM_STATUS status = imblend_t(image, rga_buffer_t{}, out_image, IM_ALPHA_BLEND_SRC, 1);
            // The user thread may wrap a handle that was just released, which the engine may
            // refuse as not imported. Any other status counts as unexpected.
            if (status != IM_STATUS_SUCCESS && status != IM_STATUS_INVALID_PARAM)
                ++unexpected;
        }
    });
    for (int round = 0; round < 200; ++round) {
        // The release comes before the new import, so for a moment the stored handle is not
        // imported.
        releasebuffer_handle(handle.load());
        handle = importbuffer_fd(src.buffer.fd(), &param);
    }
    done = true;
    user.join();
    EXPECT_EQ(unexpected.load(), 0);
    // The handle imported last still works after all that.
    rga_buffer_t last = wrapbuffer_handle_t(handle.load(), 256, 256, 256, 256, RK_FORMAT_BGRA_8888);
    EXPECT_EQ(imblend_t(last, rga_buffer_t{}, out_image, IM_ALPHA_BLEND_SRC, 1), IM_STATUS_SUCCESS);
    // The last pixel's blue byte shows that the plain source blend covered the whole 256 x 256
    // picture.
    EXPECT_EQ(out.at(255, 255).b, 9);
    releasebuffer_handle(handle.load());
}

} // namespace
