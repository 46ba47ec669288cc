/*
 * Makes a unique temporary directory per SandboxRoot and maps board paths under it by string
 * concatenation, so a board path must begin with '/'. Files and FIFOs are made together with their
 * parent folders, and the whole tree is removed on destruction with errors ignored.
 * KeptEnvironmentVariable saves a variable on construction and restores or unsets it on
 * destruction. NamedSandboxRoot names its directory in PANEL_SYSROOT after its base and member
 * exist, so the member restores the previous value before the base removes the tree.
 * program_sandbox_root builds one root on its first call and names it once.
 */
#include "sandbox_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

SandboxRoot::SandboxRoot()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/panel-sandbox-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    dir_ = name.data();
}

SandboxRoot::~SandboxRoot()
{
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string SandboxRoot::path(const std::string &board_path) const
{
    return dir_ + board_path;
}

void SandboxRoot::make_file(const std::string &board_path) const
{
    fs::path file = path(board_path);
    fs::create_directories(file.parent_path());
    // Opening and flushing leaves an empty file, truncating one that already exists.
    std::ofstream(file.string()).flush();
}

void SandboxRoot::make_fifo(const std::string &board_path) const
{
    fs::path file = path(board_path);
    fs::create_directories(file.parent_path());
    if (mkfifo(file.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed: " + file.string());
}

void SandboxRoot::make_gpio_lines(std::initializer_list<int> lines) const
{
    make_file("/sys/class/gpio/export");
    for (int line : lines) {
        std::string dir = "/sys/class/gpio/gpio" + std::to_string(line);
        make_file(dir + "/direction");
        make_file(dir + "/value");
    }
}

std::string SandboxRoot::read(const std::string &board_path) const
{
    std::ifstream in(path(board_path), std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int SandboxRoot::count_entries() const
{
    int n = 0;
    // Counts files and folders at every depth; the root itself is not counted.
    for (auto it = fs::recursive_directory_iterator(dir_); it != fs::recursive_directory_iterator();
         ++it)
        ++n;
    return n;
}

KeptEnvironmentVariable::KeptEnvironmentVariable(const char *name) : name_(name)
{
    const char *old = std::getenv(name);
    had_value_ = old != nullptr;
    if (had_value_)
        old_value_ = old;
}

KeptEnvironmentVariable::~KeptEnvironmentVariable()
{
    if (had_value_)
        setenv(name_, old_value_.c_str(), 1);
    else
        unsetenv(name_);
}

NamedSandboxRoot::NamedSandboxRoot()
{
    setenv("PANEL_SYSROOT", dir().c_str(), 1);
}

const SandboxRoot &program_sandbox_root()
{
    static const SandboxRoot root;
    // A function-local static, so setenv runs only on the first call, after the root exists.
    static const bool named = setenv("PANEL_SYSROOT", root.dir().c_str(), 1) == 0;
    (void)named;
    return root;
}
