/*
 * Tests of the RGA buffer interface: importing DMA buffer descriptors into handles, releasing
 * them, wrapping handles into picture records, status codes and their texts, and injected faults.
 * RgaBuffers checks at teardown that a test released each handle it imported. FrameworkPicture
 * imports a block of the media framework, to show that a job reads and writes the block's own
 * memory and keeps it after the framework frees the block.
 */
#include "rga_pictures.h"
#include "rga_testing.h"

#include "fault_inject.h"
#include "media_framework.h"
#include "rockit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <set>
#include <unistd.h>

namespace {

class RgaBuffers : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // Faults are cleared first, so a fault a test injected but never triggered cannot fail a
        // call in a later test.
        fault_clear_all();
        // A nonzero count means the test left a handle unreleased.
        EXPECT_EQ(rga_test_handle_count(), 0u);
    }
};

// Mappings of the media framework's buffer blocks in this process.
int framework_block_mappings()
{
    // A second mapping of a framework block would add another line here, so callers compare counts
    // taken before and after an import.
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        count += line.find("memfd:rk-mb") != std::string::npos;
    return count;
}

// An NV12 picture in a DMA buffer of the media framework.
struct FrameworkPicture {
    FrameworkPicture(int w, int h) : width(w), height(h)
    {
        // The NV12 size is w * h luma bytes plus half as many interleaved chroma bytes. For 64x48
        // that is 3072 + 1536 = 4608.
        EXPECT_EQ(RK_MPI_SYS_MmzAlloc(&blk, nullptr, nullptr, static_cast<RK_U32>(w * h * 3 / 2)),
                  RK_SUCCESS);
        bytes = static_cast<uint8_t *>(RK_MPI_MB_Handle2VirAddr(blk));
    }
    rga_buffer_handle_t import() const
    {
        // Width, height and format let the import check that the picture fits the block.
        im_handle_param_t param{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                RK_FORMAT_YCbCr_420_SP};
        return importbuffer_fd(RK_MPI_MB_Handle2Fd(blk), &param);
    }
    int width, height;
    MB_BLK blk = nullptr;
    uint8_t *bytes = nullptr;
};

using RgaOnFrameworkBlocks = MediaFrameworkTest;

TEST_F(RgaOnFrameworkBlocks, JobsWorkOnTheBlockWhereItLiesEvenAfterItIsFreed)
{
    // The destination is 48x64 because a quarter turn swaps the sides.
    FrameworkPicture src(64, 48), dst(48, 64);
    ASSERT_NE(src.bytes, nullptr);
    ASSERT_NE(dst.bytes, nullptr);
    // Sample i sits at x = i % 64 and y = i / 64 and holds x + y. The largest value is 63 + 47 =
    // 110, which fits a byte, and a sample from the wrong row or column shows.
    for (int i = 0; i < 64 * 48; ++i)
        src.bytes[i] = static_cast<uint8_t>(i % 64 + i / 64); // luma: x + y
    const int mappings = framework_block_mappings();
    rga_buffer_handle_t src_h = src.import(), dst_h = dst.import();
    ASSERT_NE(src_h, 0);
    ASSERT_NE(dst_h, 0);
    EXPECT_EQ(framework_block_mappings(), mappings); // no second mapping of either
    rga_buffer_t src_img = wrapbuffer_handle_t(src_h, 64, 48, 64, 48, RK_FORMAT_YCbCr_420_SP);
    rga_buffer_t dst_img = wrapbuffer_handle_t(dst_h, 48, 64, 48, 64, RK_FORMAT_YCbCr_420_SP);
    ASSERT_EQ(imrotate_t(src_img, dst_img, IM_HAL_TRANSFORM_ROT_90, 1), IM_STATUS_SUCCESS);
    // Read through the framework's own address: the job wrote there. Turned clockwise,
    // (x, y) shows the source's (y, 47 - x).
    EXPECT_EQ(dst.bytes[0], 47);
    // Destination (47, 5) reads source (5, 47 - 47) = (5, 0), whose value is 5 + 0. Likewise
    // destination (0, 0) reads source (0, 47), which holds 47.
    EXPECT_EQ(dst.bytes[5 * 48 + 47], 5);
    // The handle keeps the memory of a block freed meanwhile, as the engine keeps an
    // imported DMA buffer.
    std::memset(src.bytes, 77, 64 * 48);
    // The handle still refers to the memset memory after the free, so the second turn must copy 77
    // everywhere.
    ASSERT_EQ(RK_MPI_SYS_MmzFree(src.blk), RK_SUCCESS);
    ASSERT_EQ(imrotate_t(src_img, dst_img, IM_HAL_TRANSFORM_ROT_90, 1), IM_STATUS_SUCCESS);
    EXPECT_EQ(dst.bytes[0], 77);
    EXPECT_EQ(dst.bytes[48 * 64 - 1], 77);
    EXPECT_EQ(releasebuffer_handle(src_h), IM_STATUS_SUCCESS);
    EXPECT_EQ(releasebuffer_handle(dst_h), IM_STATUS_SUCCESS);
    ASSERT_EQ(RK_MPI_SYS_Exit(), RK_SUCCESS);
}

TEST(RgaStatus, CodesAndUsagesHaveTheLibraryValues)
{
    // These pin the numeric values of the enums, so code that passes raw numbers keeps its
    // meaning. The three turns are the separate bits 1, 2 and 4.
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

TEST(RgaStatus, EveryStatusHasATextOfItsOwn)
{
    const IM_STATUS all[] = {IM_STATUS_NOERROR,       IM_STATUS_SUCCESS,
                             IM_STATUS_FAILED,        IM_STATUS_NOT_SUPPORTED,
                             IM_STATUS_OUT_OF_MEMORY, IM_STATUS_INVALID_PARAM,
                             IM_STATUS_ILLEGAL_PARAM, IM_STATUS_ERROR_VERSION};
    // Equal set size and array size proves that no two statuses share a text.
    std::set<std::string> texts;
    for (IM_STATUS status : all) {
        SCOPED_TRACE(status);
        ASSERT_NE(imStrError_t(status), nullptr);
        EXPECT_FALSE(std::string(imStrError_t(status)).empty());
        texts.insert(imStrError_t(status));
    }
    EXPECT_EQ(texts.size(), std::size(all));
    EXPECT_EQ(std::string(imStrError_t(IM_STATUS_INVALID_PARAM)), "Invalid parameters");
    // Even a code outside the enum gets a non-empty text.
    EXPECT_FALSE(std::string(imStrError_t(static_cast<IM_STATUS>(-77))).empty());
}

TEST_F(RgaBuffers, ImportedHandleIsReleasedOnceOnly)
{
    TestBuffer buffer(64 * 32 * 4);
    im_handle_param_t param{64, 32, RK_FORMAT_BGRA_8888};
    rga_buffer_handle_t first = importbuffer_fd(buffer.fd(), &param);
    // A second import of the same descriptor gives a handle of its own, and the count shows both.
    rga_buffer_handle_t second = importbuffer_fd(buffer.fd(), &param);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(rga_test_handle_count(), 2u);
    EXPECT_EQ(releasebuffer_handle(first), IM_STATUS_SUCCESS);
    // Releasing a handle a second time is refused with INVALID_PARAM, as is handle 0.
    EXPECT_EQ(releasebuffer_handle(first), IM_STATUS_INVALID_PARAM);
    EXPECT_EQ(releasebuffer_handle(second), IM_STATUS_SUCCESS);
    EXPECT_EQ(releasebuffer_handle(0), IM_STATUS_INVALID_PARAM);
}

TEST_F(RgaBuffers, RefusesUnknownDescriptorsAndPicturesLargerThanTheBuffer)
{
    TestBuffer buffer(64 * 32 * 4);
    // Exactly one row of 16384 BGRA pixels fits this buffer, so that case can be refused only for
    // its row length.
    TestBuffer wide(16384 * 4);
    int pipe_fds[2];
    // A pipe gives an open descriptor with no buffer behind it.
    ASSERT_EQ(pipe(pipe_fds), 0);
    // The buffer holds 8192 bytes. 64x33 BGRA needs 8448, and 128x90 NV12 needs 17280. 2^31 * 2^31
    // * 4 is 2^64, which wraps to 0 in 64-bit arithmetic.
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
    // A null parameter pointer is refused as well.
    EXPECT_EQ(importbuffer_fd(buffer.fd(), nullptr), 0);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

TEST_F(RgaBuffers, NV12PictureThatFitsIsAccepted)
{
    // 128 * 96 * 3 / 2 = 18432 is exactly the NV12 size, so a picture that fills the buffer to its
    // last byte is accepted.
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
    // The handle comes from a duplicate descriptor that is closed before use. The blend must
    // therefore work through the handle alone.
    int spare = dup(src.buffer.fd());
    im_handle_param_t param{16, 8, RK_FORMAT_BGRA_8888};
    rga_buffer_handle_t handle = importbuffer_fd(spare, &param);
    close(spare);
    rga_buffer_t through_closed = wrapbuffer_handle_t(handle, 16, 8, 16, 8, RK_FORMAT_BGRA_8888);
    // IM_ALPHA_BLEND_SRC with an empty second source copies the first source into the output.
    EXPECT_EQ(imblend_t(through_closed, rga_buffer_t{}, dst_image, IM_ALPHA_BLEND_SRC, 1),
              IM_STATUS_SUCCESS);
    EXPECT_EQ(bgra_distance(dst.at(15, 7), {1, 2, 3, 255}), 0);
    EXPECT_EQ(releasebuffer_handle(handle), IM_STATUS_SUCCESS);
    (void)src_image;
}

TEST_F(RgaBuffers, WrappedRecordCarriesWhatItWasGiven)
{
    // Strides differ from the sides, so swapped fields would show.
    rga_buffer_t image = wrapbuffer_handle_t(7, 10, 20, 12, 22, RK_FORMAT_YCbCr_420_SP);
    EXPECT_EQ(image.handle, 7);
    EXPECT_EQ(image.width, 10);
    EXPECT_EQ(image.height, 20);
    EXPECT_EQ(image.wstride, 12);
    EXPECT_EQ(image.hstride, 22);
    EXPECT_EQ(image.format, RK_FORMAT_YCbCr_420_SP);
}

TEST_F(RgaBuffers, InjectedFaultsFailTheNextCall)
{
    TestBuffer buffer(16 * 16 * 4);
    im_handle_param_t param{16, 16, RK_FORMAT_BGRA_8888};
    fault_inject("importbuffer_fd", -1);
    EXPECT_EQ(importbuffer_fd(buffer.fd(), &param), 0);
    // The call right after the failed one succeeds, so the fault fails only one call.
    rga_buffer_handle_t handle = importbuffer_fd(buffer.fd(), &param);
    ASSERT_GT(handle, 0);
    fault_inject("releasebuffer_handle", IM_STATUS_FAILED);
    EXPECT_EQ(releasebuffer_handle(handle), IM_STATUS_FAILED);
    // A failed release leaves the handle valid, and the next release frees it.
    EXPECT_EQ(releasebuffer_handle(handle), IM_STATUS_SUCCESS);
}

} // namespace
