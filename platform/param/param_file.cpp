#include "param_file.h"

#include "param_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is durable only once the directory entry is on disk too.
void sync_directory(const std::string &path)
{
    UniqueFd dir(::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// The replaced file keeps its permissions; a new one gets rw-r--r--.
mode_t file_mode(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

std::string errno_text(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

param_file_state param_file_load(const std::string &path, param_map *entries, std::string *problem)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT) {
        entries->clear();
        return param_file_state::missing;
    }
    std::string text;
    if (fd.get() < 0 || !fd_read_all(fd.get(), &text)) {
        *problem = errno_text("cannot be read");
        return param_file_state::damaged;
    }
    return param_text_read(text, entries, problem) ? param_file_state::whole
                                                   : param_file_state::damaged;
}

bool param_file_save(const std::string &path, const param_map &entries, size_t cut_after,
                     std::string *problem)
{
    std::string text = param_text_write(entries);
    std::vector<char> temp_path(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    temp_path.insert(temp_path.end(), suffix, suffix + sizeof(suffix));
    UniqueFd fd(::mkstemp(temp_path.data()));
    if (fd.get() < 0) {
        *problem = errno_text("cannot create a temporary file");
        return false;
    }
    if (cut_after < text.size()) {
        fd_write_all(fd.get(), text.data(), cut_after);
        *problem = "write cut off";
        return false;
    }
    bool written = ::fchmod(fd.get(), file_mode(path)) == 0 &&
                   fd_write_all(fd.get(), text.data(), text.size()) && ::fsync(fd.get()) == 0;
    if (written)
        written = ::close(fd.release()) == 0;
    if (!written || ::rename(temp_path.data(), path.c_str()) != 0) {
        *problem = errno_text("cannot be written");
        ::unlink(temp_path.data());
        return false;
    }
    sync_directory(path);
    return true;
}
