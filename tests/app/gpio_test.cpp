// Sysfs GPIO outputs written into a private sandbox root.

#include "gpio.h"
#include "output_capture.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Each test builds a new fixture, and so a new NamedSandboxRoot of its own.
class GpioOutput : public ::testing::Test {
  protected:
    NamedSandboxRoot root;
};

struct LevelCase {
    int level;
    const char *written;
};

TEST_F(GpioOutput, WritesExportDirectionAndOneByteLevel)
{
    // Any non-zero level is high.
    const LevelCase cases[] = {{1, "1"}, {0, "0"}, {5, "1"}, {-1, "1"}};
    // The case loop writes the same line four times, and every expected text is the whole file, so
    // each write replaces the file's content rather than appending to it.
    root.make_gpio_lines({117});
    for (const LevelCase &c : cases) {
        SCOPED_TRACE(c.level);
        gpio_output_value(117, c.level);
        EXPECT_EQ(root.read("/sys/class/gpio/export"), "117");
        EXPECT_EQ(root.read("/sys/class/gpio/gpio117/direction"), "out");
        EXPECT_EQ(root.read("/sys/class/gpio/gpio117/value"), c.written);
    }
}

TEST_F(GpioOutput, ExportsTheDecimalNumberAlone)
{
    root.make_gpio_lines({});
    gpio_export(145);
    EXPECT_EQ(root.read("/sys/class/gpio/export"), "145");
}

TEST_F(GpioOutput, SetsTheDirectionTextWithoutLineEnd)
{
    root.make_gpio_lines({121});
    gpio_set_direction(121, "in");
    EXPECT_EQ(root.read("/sys/class/gpio/gpio121/direction"), "in");
}

TEST_F(GpioOutput, AlreadyExportedLineStillGetsDirectionAndLevel)
{
    // The kernel refuses the export write of an exported line; /dev/full refuses
    // every write the same way.
    root.make_gpio_lines({121});
    // The export file is replaced by a link to /dev/full before the call, so only the export write
    // fails; the direction and value must still be written and nothing printed.
    std::remove(root.path("/sys/class/gpio/export").c_str());
    ASSERT_EQ(symlink("/dev/full", root.path("/sys/class/gpio/export").c_str()), 0);
    const CapturedOutput said =
        capture_output([] { gpio_output_value(121, 1); }, Captured::out_and_err);
    EXPECT_EQ(said.out, "");
    EXPECT_EQ(said.err, "");
    EXPECT_EQ(root.read("/sys/class/gpio/gpio121/direction"), "out");
    EXPECT_EQ(root.read("/sys/class/gpio/gpio121/value"), "1");
}

// There is no make_gpio_lines here, so the root holds no sysfs files; a count_entries of 0 shows
// that the failing calls created none.
TEST_F(GpioOutput, MissingSysfsWritesNothingAndReportsNothing)
{
    const CapturedOutput said = capture_output(
        [] {
            gpio_output_value(117, 1);
            gpio_output_value(145, 0);
        },
        Captured::out_and_err);
    EXPECT_EQ(said.out, "");
    EXPECT_EQ(said.err, "");
    EXPECT_EQ(root.count_entries(), 0);
}

// make_gpio_lines with no lines gives the export file but no gpio117 folder, so read returns
// "<missing>" for the value file that was never created.
TEST_F(GpioOutput, MissingLineFolderStopsAfterTheExport)
{
    root.make_gpio_lines({});
    gpio_output_value(117, 1);
    EXPECT_EQ(root.read("/sys/class/gpio/export"), "117");
    EXPECT_EQ(root.read("/sys/class/gpio/gpio117/value"), "<missing>");
}

} // namespace
