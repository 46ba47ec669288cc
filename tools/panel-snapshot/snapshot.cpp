// Display file to PNG.

#include "snapshot.h"

#include "display_file_reader.h"
#include "png_write.h"

namespace {

// Why a display file gave no picture, said about `path`.
std::string read_error(DisplayFileRead read, const std::string &path)
{
    switch (read) {
    case DisplayFileRead::NoFile:
        return "cannot read " + path;
    case DisplayFileRead::NotDisplayFile:
        return path + " is not a panel display file";
    default:
        return path + ": unsupported or cut-off picture";
    }
}

} // namespace

int panel_snapshot_write(const char *display_path, const char *png_path, std::string *error)
{
    DisplayFileReader reader(display_path);
    DisplayFilePicture picture;
    // A frame left half-written (its program stopped in the middle) is what the panel
    // shows: it is written as it stands.
    DisplayFileRead read = reader.copy(&picture);
    if (!display_file_copied(read)) {
        *error = read_error(read, display_path);
        return -1;
    }
    *error = png_write_bgra(png_path, reinterpret_cast<const uint8_t *>(picture.pixels.data()),
                            picture.width, picture.height,
                            static_cast<size_t>(picture.width) * kDisplayFileBytesPerPixel,
                            PngAlpha::Drop);
    return error->empty() ? 0 : -1;
}
