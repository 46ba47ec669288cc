/*
 * Maps absolute board paths under the directory named by $PANEL_SYSROOT, resolved against the
 * working directory and stripped of trailing slashes.
 */
#include "sysroot.h"

#include <cstdlib>
#include <unistd.h>

namespace {

std::string current_dir()
{
    std::string dir(256, '\0');
    // getcwd fails while the buffer is too small, or for any other reason; doubling from 256 gives
    // up past 65536 bytes and returns ".".
    while (getcwd(&dir[0], dir.size()) == nullptr) {
        if (dir.size() > 65536)
            return ".";
        dir.resize(dir.size() * 2);
    }
    dir.resize(dir.find('\0'));
    return dir;
}

std::string sandbox_root()
{
    const char *env = std::getenv("PANEL_SYSROOT");
    if (env == nullptr || *env == '\0')
        return {};
    std::string root = env;
    if (root[0] != '/')
        root = current_dir() + "/" + root;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // A root of just "/" (or "///") maps to no prefix at all.
    return root == "/" ? std::string() : root;
}

} // namespace

std::string sysroot_path(const char *board_path)
{
    if (board_path == nullptr)
        return {};
    if (board_path[0] != '/')
        return board_path;
    return sandbox_root() + board_path;
}
