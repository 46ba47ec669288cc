// tools/lvgl-snapshot: the sample screen ends up in a PNG a person can open.
#include "sandbox_root.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// A decoded image as tightly packed 8-bit RGBA rows.
struct Png {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t *at(png_uint_32 x, png_uint_32 y) const
    {
        // Four bytes per pixel, row after row: (15, 65) in a 480-wide image starts at (65 * 480 +
        // 15) * 4 = 124860.
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

bool png_read(const std::string &path, Png *out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng's simplified API: begin reads the header and fails on a missing or invalid file.
    // Setting RGBA before sizing makes PNG_IMAGE_SIZE width * height * 4. Row stride 0 means
    // packed rows, and a failed finish returns false.
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out->width = image.width;
    out->height = image.height;
    out->rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

int run(const std::string &command)
{
    // system returns a wait status: this gives the exit code, or -1 when the command did not exit
    // normally, for example because a signal killed it.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SnapshotTool : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const char *tool_env = std::getenv("LVGL_SNAPSHOT");
        // An ASSERT in SetUp stops the test before it runs when LVGL_SNAPSHOT is unset.
        ASSERT_NE(tool_env, nullptr) << "LVGL_SNAPSHOT names the tool";
        tool = tool_env;
    }

    std::string tool;
    SandboxRoot root;
    // Members initialise in declaration order, so root is built before dir reads it; swapping the
    // two lines would read an unbuilt root.
    const std::string dir = root.dir();
};

TEST_F(SnapshotTool, WritesTheSampleScreenAsAPng)
{
    std::string out = dir + "/sample.png";
    // Single quotes keep spaces in the paths from reaching the shell as word breaks, and stdout is
    // discarded.
    ASSERT_EQ(run("'" + tool + "' '" + out + "' >/dev/null"), 0);
    Png png;
    ASSERT_TRUE(png_read(out, &png));
    EXPECT_EQ(png.width, 480u);
    EXPECT_EQ(png.height, 320u);
    // The first button's body in the primary blue, the screen in the theme's light grey.
    const uint8_t *body = png.at(15, 65);
    EXPECT_EQ(body[0], 0x21);
    EXPECT_EQ(body[1], 0x96);
    EXPECT_EQ(body[2], 0xF3);
    EXPECT_EQ(body[3], 0xFF);
    const uint8_t *screen = png.at(470, 150);
    EXPECT_EQ(screen[0], 0xF5);
    EXPECT_EQ(screen[3], 0xFF);
}

TEST_F(SnapshotTool, RefusesToRunWithoutAnOutputFile)
{
    // With no output file the tool exits with 2. An output file it cannot write must fail with
    // some nonzero status.
    EXPECT_EQ(run("'" + tool + "' 2>/dev/null"), 2);
    EXPECT_NE(run("'" + tool + "' /nonexistent-dir/x.png 2>/dev/null"), 0);
}

} // namespace
