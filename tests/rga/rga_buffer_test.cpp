/*
 * Checks the RGA library's status codes, mode and format constants, and error texts, then the
 * import, release and wrapping of buffer handles. Failed imports return handle 0. The RgaBuffers
 * fixture clears armed faults and requires the handle count to be zero after each test, so each
 * test releases every handle it imports. The RgaStatus tests use no fixture.
 */
#include "rga_pictures.h"
#include "rga_testing.h"

#include "fault_inject.h"

#include <gtest/gtest.h>

#include <string>
#include <set>
#include <unistd.h>

namespace
{

class RgaBuffers : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        fault_clear_all();
        EXPECT_EQ(rga_test_handle_count(), 0u);
    }
};

// Fixed numeric values; success and no-error are positive and the error codes negative.
TEST(RgaStatus, CodesAndUsagesHaveTheLibraryValues)
{
    EXPECT_EQ(IM_STATUS_SUCCESS, 1);
    EXPECT_EQ(IM_STATUS_NOERROR, 2);
    EXPECT_LT(IM_STATUS_INVALID_PARAM, 0);
    EXPECT_LT(IM_STATUS_NOT_SUPPORTED, 0);
    EXPECT_EQ(IM_HAL_TRANSFORM_ROT_90, 1);
    EXPECT_EQ(IM_HAL_TRANSFORM_ROT_180, 2);
    EXPECT_EQ(IM_HAL_TRANSFORM_ROT_270, 4);
    EXPECT_EQ(IM_ALPHA_BLEND_SRC_OVER, 0x40);
    EXPECT_EQ(IM_ALPHA_BLEND_SRC, 0x80);
    EXPECT_EQ(IM_ALPHA_BLEND_DST_OVER, 0x2000);
    EXPECT_EQ(RK_FORMAT_BGRA_8888, 0x300);
    EXPECT_EQ(RK_FORMAT_YCbCr_420_SP, 0xa00);
}

// The set's size equals the eight statuses only if no two share a text. A code outside the list,
// such as -77, still gets a non-empty text.
TEST(RgaStatus, EveryStatusHasATextOfItsOwn)
{
    const IM_STATUS all[] = {IM_STATUS_NOERROR,       IM_STATUS_SUCCESS,
                             IM_STATUS_FAILED,        IM_STATUS_NOT_SUPPORTED,
                             IM_STATUS_OUT_OF_MEMORY, IM_STATUS_INVALID_PARAM,
                             IM_STATUS_ILLEGAL_PARAM, IM_STATUS_ERROR_VERSION};
    std::set<std::string> texts;
    for (IM_STATUS status : all) {
        SCOPED_TRACE(status);
        ASSERT_NE(imStrError_t(status), nullptr);
        EXPECT_FALSE(std::string(imStrError_t(status)).empty());
        texts.insert(imStrError_t(status));
    }
    EXPECT_EQ(texts.size(), std::size(all));
    EXPECT_EQ(std::string(imStrError_t(IM_STATUS_INVALID_PARAM)), "Invalid parameters");
    EXPECT_FALSE(std::string(imStrError_t(static_cast<IM_STATUS>(-77))).empty());
}

// Two imports of one descriptor give distinct handles. A second release of the same handle, and
// any release of handle 0, gives INVALID_PARAM.
TEST_F(RgaBuffers, ImportedHandleIsReleasedOnceOnly)
{
    TestBuffer buffer(64 * 32 * 4);
    im_handle_param_t param{64, 32, RK_FORMAT_BGRA_8888};
    rga_buffer_handle_t first = importbuffer_fd(buffer.fd(), &param);
    rga_buffer_handle_t second = importbuffer_fd(buffer.fd(), &param);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(rga_test_handle_count(), 2u);
    EXPECT_EQ(releasebuffer_handle(first), IM_STATUS_SUCCESS);
    EXPECT_EQ(releasebuffer_handle(first), IM_STATUS_INVALID_PARAM);
    EXPECT_EQ(releasebuffer_handle(second), IM_STATUS_SUCCESS);
    EXPECT_EQ(releasebuffer_handle(0), IM_STATUS_INVALID_PARAM);
}

// buffer holds 64 * 32 * 4 = 8192 bytes. 64x33 BGRA needs 8448, and NV12 at 128x90 needs 17280, so
// both are too large. wide holds 65536 bytes, exactly 16384x1 BGRA, so that refusal comes from the
// row width alone. 2^31 * 2^31 * 4 = 2^64 overflows 64 bits.
TEST_F(RgaBuffers, RefusesUnknownDescriptorsAndPicturesLargerThanTheBuffer)
{
    TestBuffer buffer(64 * 32 * 4);
    TestBuffer wide(16384 * 4);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    struct Case {
        const char *what;
        int fd;
        im_handle_param_t param;
    } cases[] = {
        {"negative descriptor", -1, {64, 32, RK_FORMAT_BGRA_8888}},
        {"descriptor not open", 1000000, {64, 32, RK_FORMAT_BGRA_8888}},
        {"a pipe has no buffer", pipe_fds[0], {4, 4, RK_FORMAT_BGRA_8888}},
        {"one row too many", buffer.fd(), {64, 33, RK_FORMAT_BGRA_8888}},
        {"NV12 fits, but this is larger", buffer.fd(), {128, 90, RK_FORMAT_YCbCr_420_SP}},
        {"empty picture", buffer.fd(), {0, 32, RK_FORMAT_BGRA_8888}},
        {"unknown format", buffer.fd(), {64, 32, 0x100}},
        {"row longer than the engine takes", wide.fd(), {16384, 1, RK_FORMAT_BGRA_8888}},
        {"byte count beyond 64 bits", buffer.fd(), {1u << 31, 1u << 31, RK_FORMAT_BGRA_8888}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(importbuffer_fd(c.fd, &c.param), 0);
    }
    EXPECT_EQ(importbuffer_fd(buffer.fd(), nullptr), 0);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

TEST_F(RgaBuffers, NV12PictureThatFitsIsAccepted)
{
    // 128 * 96 * 3 / 2 = 18432 bytes: luma plus half-size interleaved chroma, an exact fit.
    TestBuffer buffer(128 * 96 * 3 / 2);
    im_handle_param_t param{128, 96, RK_FORMAT_YCbCr_420_SP};
    rga_buffer_handle_t handle = importbuffer_fd(buffer.fd(), &param);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(releasebuffer_handle(handle), IM_STATUS_SUCCESS);
}

TEST_F(RgaBuffers, HandleOutlivesTheDescriptorItCameFrom)
{
    BgraPicture src(16, 8), dst(16, 8);
    src.fill({1, 2, 3, 255});
    rga_buffer_t src_image = src.image();
    rga_buffer_t dst_image = dst.image();
    // Imports through a duplicate descriptor and closes it before use, so the blend reaches the
    // memory through the handle alone.
    int spare = dup(src.buffer.fd());
    im_handle_param_t param{16, 8, RK_FORMAT_BGRA_8888};
    rga_buffer_handle_t handle = importbuffer_fd(spare, &param);
    close(spare);
    // The arguments are handle, width, height, row stride, height stride and format, as the next
    // test shows.
    rga_buffer_t through_closed = wrapbuffer_handle_t(handle, 16, 8, 16, 8, RK_FORMAT_BGRA_8888);
    EXPECT_EQ(imblend_t(through_closed, rga_buffer_t{}, dst_image, IM_ALPHA_BLEND_SRC, 1),
              IM_STATUS_SUCCESS);
    EXPECT_EQ(bgra_distance(dst.at(15, 7), {1, 2, 3, 255}), 0);
    EXPECT_EQ(releasebuffer_handle(handle), IM_STATUS_SUCCESS);
    (void)src_image;
}

TEST_F(RgaBuffers, WrappedRecordCarriesWhatItWasGiven)
{
    rga_buffer_t image = wrapbuffer_handle_t(7, 10, 20, 12, 22, RK_FORMAT_YCbCr_420_SP);
    EXPECT_EQ(image.handle, 7);
    EXPECT_EQ(image.width, 10);
    EXPECT_EQ(image.height, 20);
    EXPECT_EQ(image.wstride, 12);
    EXPECT_EQ(image.hstride, 22);
    EXPECT_EQ(image.format, RK_FORMAT_YCbCr_420_SP);
}

// Each armed fault fails only the next call to its function. The second release succeeds, so the
// failed release did not free the handle; a freed handle would give INVALID_PARAM, as
// ImportedHandleIsReleasedOnceOnly shows.
TEST_F(RgaBuffers, InjectedFaultsFailTheNextCall)
{
    TestBuffer buffer(16 * 16 * 4);
    im_handle_param_t param{16, 16, RK_FORMAT_BGRA_8888};
    fault_inject("importbuffer_fd", -1);
    EXPECT_EQ(importbuffer_fd(buffer.fd(), &param), 0);
    rga_buffer_handle_t handle = importbuffer_fd(buffer.fd(), &param);
    ASSERT_GT(handle, 0);
    fault_inject("releasebuffer_handle", IM_STATUS_FAILED);
    EXPECT_EQ(releasebuffer_handle(handle), IM_STATUS_FAILED);
    EXPECT_EQ(releasebuffer_handle(handle), IM_STATUS_SUCCESS);
}

} // namespace
