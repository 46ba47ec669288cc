/*
 * Checks the LVGL display port the compositor sets up: the display size and rotation flags chosen
 * for each asked rotation, where flushed pixels land in the UI buffer, and that deinit and failed
 * init leave no thread, block or memfd behind. flush_counting feeds areas straight to the driver's
 * flush_cb with pixel values counting up, so each byte's place can be checked. An unturned UI is
 * read back from the output after a few frames; a turned one, which sends nothing, is read by
 * mapping the one memfd made since start through UiBufferView.
 */
#include "compositor_rig.h"

#include "fault_inject.h"
#include "mpi_testing.h"
#include "output_capture.h"

#include <sys/mman.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The UI buffer as the test sees it: the one memfd buffer that compositor_init made.
// Only for a turned UI, whose passes compose nothing: the passes of an unturned UI
// hold descriptors of their own for a moment.
class UiBufferView {
  public:
    // Any memfd not in fds_before counts as made by compositor_init; anything other than exactly
    // one leaves words_ null.
    UiBufferView(const std::set<int> &fds_before, size_t size) : size_(size)
    {
        std::set<int> made;
        for (int fd : memfd_descriptors())
            if (fds_before.count(fd) == 0)
                made.insert(fd);
        EXPECT_EQ(made.size(), 1u);
        if (made.size() != 1)
            return;
        // Mapped read-only and shared, so the view sees the compositor's writes as they happen.
        void *addr = mmap(nullptr, size, PROT_READ, MAP_SHARED, *made.begin(), 0);
        if (addr != MAP_FAILED)
            words_ = static_cast<const uint32_t *>(addr);
    }
    ~UiBufferView()
    {
        if (words_ != nullptr)
            munmap(const_cast<uint32_t *>(words_), size_);
    }
    // Copies are deleted because the destructor unmaps: a copy would unmap the same pages twice.
    UiBufferView(const UiBufferView &) = delete;
    UiBufferView &operator=(const UiBufferView &) = delete;

    bool ok() const { return words_ != nullptr; }
    // Unchecked: index must lie below size / 4 and ok() must be true.
    uint32_t word(size_t index) const { return words_[index]; }

  private:
    const uint32_t *words_ = nullptr;
    size_t size_;
};

class DisplayPort : public CompositorRig {
  protected:
    // Defaults to a 1024 x 600 panel; SmallPanel passes a smaller mode.
    explicit DisplayPort(const char *mode = "1024x600") : CompositorRig(0, mode) {}

    // Flushes an area whose pixels count up from `first`, as LVGL hands it over.
    void flush_counting(lv_area_t area, uint32_t first)
    {
        lv_disp_t *disp = lv_disp_get_default();
        // Row by row in area order: {3, 20, 6, 22} is 4 x 3 pixels, first to first + 11.
        std::vector<lv_color_t> pixels(static_cast<size_t>(area.x2 - area.x1 + 1) *
                                       (area.y2 - area.y1 + 1));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i].full = first + static_cast<uint32_t>(i);
        // Called directly rather than through LVGL rendering, so the area may reach past LVGL's
        // own resolution.
        disp->driver->flush_cb(disp->driver, &area, pixels.data());
    }
};

// The rotation handed to start and what the display and UI buffer must look like for it.
struct RotationCase {
    int rotation;
    lv_coord_t hor_res, ver_res;
    bool sw_rotate;
    lv_disp_rot_t rotated;
    int row_length; // pixels per row of the UI buffer
};

// 180 and 270 take LVGL's software rotation; 45 and -90 are unknown, leaving LVGL's 320 x 240
// display over rows of 1024 pixels.
const RotationCase kRotationCases[] = {
    {0, 1024, 600, false, LV_DISP_ROT_NONE, 1024}, {180, 1024, 600, true, LV_DISP_ROT_180, 1024},
    {90, 600, 1024, false, LV_DISP_ROT_NONE, 600}, {270, 600, 1024, true, LV_DISP_ROT_180, 600},
    {45, 320, 240, false, LV_DISP_ROT_NONE, 1024}, {-90, 320, 240, false, LV_DISP_ROT_NONE, 1024},
};

class DisplayRotation : public DisplayPort, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(DisplayRotation, LvglDisplayTakesTheLayersSizeTurnedAsAsked)
{
    const RotationCase &c = GetParam();
    start(c.rotation);
    lv_disp_t *disp = lv_disp_get_default();
    ASSERT_NE(disp, nullptr);
    EXPECT_EQ(disp->driver->hor_res, c.hor_res);
    EXPECT_EQ(disp->driver->ver_res, c.ver_res);
    EXPECT_EQ(disp->driver->sw_rotate, c.sw_rotate ? 1u : 0u);
    EXPECT_EQ(disp->driver->rotated, static_cast<uint32_t>(c.rotated));
    EXPECT_EQ(disp->driver->dpi, 130u);
}

TEST_P(DisplayRotation, FlushedAreaLandsAtItsBytes)
{
    const RotationCase &c = GetParam();
    std::set<int> fds_before = memfd_descriptors();
    start(c.rotation);
    const size_t row = static_cast<size_t>(c.row_length);
    // Opaque pixels, so that an unturned UI reaches the output unchanged.
    flush_counting({5, 7, 5, 7}, 0xFF000001);   // one pixel: four bytes, nothing around
    flush_counting({3, 20, 6, 22}, 0xFF100000); // 4 x 3: each row at its place
    lv_coord_t last = static_cast<lv_coord_t>(row) - 1;
    // Two rows spanning the whole buffer width, from x = 0 to row - 1.
    flush_counting({0, 30, last, 31}, 0xFF200000); // full rows lie back to back

    // An unturned UI is read where the compositor lays it, in the output buffer.
    std::unique_ptr<UiBufferView> view;
    if (c.rotation == 0) {
        ASSERT_TRUE(wait_more_frames(3));
        stop();
    } else {
        // The same byte count fits both 1024 x 600 and 600 x 1024.
        view = std::make_unique<UiBufferView>(fds_before, 1024 * 600 * 4);
        ASSERT_TRUE(view->ok());
    }
    auto word = [&](size_t index) {
        if (view)
            return view->word(index);
        // Reassembles the output pixel as a 32-bit word, blue lowest and alpha highest, to compare
        // with the flushed values.
        Bgra px = output_at(static_cast<int>(index % row), static_cast<int>(index / row));
        return static_cast<uint32_t>(px.b | px.g << 8 | px.r << 16 |
                                     static_cast<uint32_t>(px.a) << 24);
    };

    // Index 7 * row + 5 is (5, 7); its neighbours on the row must stay zero.
    EXPECT_EQ(word(7 * row + 5), 0xFF000001u);
    EXPECT_EQ(word(7 * row + 4), 0u);
    EXPECT_EQ(word(7 * row + 6), 0u);
    for (size_t y = 0; y < 3; ++y)
        for (size_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            EXPECT_EQ(word((20 + y) * row + 3 + x), 0xFF100000u + y * 4 + x);
        }
    // One past the 4 x 3 block's right edge, x = 7, must stay untouched.
    EXPECT_EQ(word(20 * row + 7), 0u);
    int wrong = 0;
    // All 2 * row words in a row mean no padding between rows: word 30 * row + row is the second
    // row's first pixel, first + row.
    for (size_t i = 0; i < 2 * row; ++i)
        wrong += word(30 * row + i) != 0xFF200000u + i;
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Rotations, DisplayRotation, ::testing::ValuesIn(kRotationCases),
                         [](const auto &param_info) {
                             int r = param_info.param.rotation;
                             // Test names may hold only letters, digits and underscores, so -90
                             // becomes "minus90deg".
                             return (r < 0 ? "minus" + std::to_string(-r) : std::to_string(r)) +
                                    "deg";
                         });

TEST_F(DisplayPort, TurnedUiSendsNothing)
{
    start(90);
    uint64_t before = frames_shown();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(frames_shown(), before);
}

TEST_F(DisplayPort, DeinitWithoutInitIsHarmless)
{
    // Two calls with no init before them: neither may fail or leave a display behind.
    compositor_deinit();
    compositor_deinit();
    EXPECT_EQ(lv_disp_get_default(), nullptr);
}

TEST_F(DisplayPort, DeinitLeavesNoThreadBufferOrBlock)
{
    int threads_before = thread_count();
    size_t blocks_before = mpi_test_block_count();
    size_t fds_before = memfd_descriptors().size();
    start();
    ASSERT_TRUE(wait_more_frames(2));
    // The compositor adds exactly one thread while it runs.
    EXPECT_EQ(thread_count(), threads_before + 1);
    stop();
    EXPECT_TRUE(wait_thread_count(threads_before));
    EXPECT_EQ(mpi_test_block_count(), blocks_before);
    EXPECT_EQ(memfd_descriptors().size(), fds_before);
}

struct InitFailure {
    const char *op;
    const char *printed;
};

class DisplayPortFailure : public DisplayPort, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(DisplayPortFailure, FailedStartSaysWhyAndLeavesNothing)
{
    int threads_before = thread_count();
    size_t blocks_before = mpi_test_block_count();
    fault_inject(GetParam().op, 0xA009800C);
    // The output must be exactly these two lines, nothing else printed on the failure path.
    EXPECT_EQ(capture_output([] { EXPECT_EQ(compositor_init(0), -1); }).out, GetParam().printed);
    EXPECT_EQ(lv_disp_get_default(), nullptr);
    EXPECT_EQ(thread_count(), threads_before);
    EXPECT_EQ(mpi_test_block_count(), blocks_before);
    // Deinit after a failed init must also be harmless.
    compositor_deinit();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DisplayPortFailure,
    ::testing::Values(InitFailure{"RK_MPI_VO_CreateGraphicsFrameBuffer",
                                  "can not create graphics frame buffer\ndisp_init error\n"},
                      InitFailure{"RK_MPI_MB_Handle2Fd",
                                  "RK_MPI_MB_Handle2Fd fail!\ndisp_init error\n"},
                      InitFailure{"RK_MPI_MB_Handle2VirAddr",
                                  "RK_MPI_MB_Handle2VirAddr fail!\ndisp_init error\n"}));

class SmallPanel : public DisplayPort {
  protected:
    SmallPanel() : DisplayPort("200x100") {}
};

TEST_F(SmallPanel, AreaOfALargerDefaultDisplayIsCutToTheBuffer)
{
    // An unknown rotation leaves LVGL's 320 x 240 display over a 200 x 100 buffer.
    std::set<int> fds_before = memfd_descriptors();
    start(45);
    UiBufferView ui(fds_before, 200 * 100 * 4);
    ASSERT_TRUE(ui.ok());
    // The whole 320 x 240 LVGL area, counted from 0.
    flush_counting({0, 0, 319, 239}, 0);
    int wrong = 0;
    for (size_t y = 0; y < 100; ++y)
        for (size_t x = 0; x < 200; ++x)
            wrong += ui.word(y * 200 + x) != y * 320 + x;
    EXPECT_EQ(wrong, 0);
}

} // namespace
