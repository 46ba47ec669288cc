/*
 * Reads the store's INI file whole, and replaces it by writing a temporary file beside it,
 * flushing it, renaming it into place and then flushing the directory. A file that could not be
 * parsed is kept under a new "damaged" name, by hard link or, where linking fails, by an exclusive
 * copy, so that no existing file is overwritten. Temporary files left by saves that died are found
 * by their mkstemp-style names in the file's directory and are removed only while the file's lock
 * is held. Parsing and formatting the text are left to param_text_read and param_text_write.
 */
#include "param_file.h"

#include "param_io.h"
#include "param_lock.h"

#include <cerrno>
#include <dirent.h>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// For example, "params.ini" gives ".", "/params.ini" gives "/" and "etc/params.ini" gives "etc".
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
    // Only the permission bits (07777) are kept, so the result can be passed straight to open and
    // fchmod.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

std::string errno_text(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

std::string utc_stamp()
{
    time_t now = ::time(nullptr);
    struct tm utc {};
    ::gmtime_r(&now, &utc);
    char text[32];
    ::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A copy for file systems without hard links; created only where no file is.
bool copy_exclusive(const std::string &from, const std::string &to)
{
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    if (in.get() < 0 || !fd_read_all(in.get(), &bytes))
        return false;
    // O_EXCL makes the open fail when `to` already exists, so a kept copy never replaces another
    // file; a partial copy is unlinked.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file_mode(from)));
    if (out.get() < 0)
        return false;
    if (fd_write_all(out.get(), bytes.data(), bytes.size()) && ::fsync(out.get()) == 0)
        return true;
    ::unlink(to.c_str());
    return false;
}

// A second name for the file: the bytes stay, whatever is saved over `from` later.
bool keep_under(const std::string &from, const std::string &to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    // EEXIST (the name is taken) and ENOENT (there is no source) stay in errno for
    // param_file_keep_damaged to tell apart; any other link error falls back to a copy.
    if (errno == EEXIST || errno == ENOENT)
        return false;
    return copy_exclusive(from, to);
}

constexpr int kKeepAttempts = 100;

constexpr char kTemporarySuffix[] = ".tmp-XXXXXX";
constexpr size_t kTemporaryRandom = 6; // the X's that mkstemp fills

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool alphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `entry` is a name that mkstemp makes from "<base>.tmp-XXXXXX".
bool temporary_of(const std::string &entry, const std::string &base)
{
    const std::string prefix = base + ".tmp-";
    // With base "p.ini", only "p.ini.tmp-" followed by exactly six letters or digits matches.
    if (entry.size() != prefix.size() + kTemporaryRandom || entry.compare(0, prefix.size(), prefix))
        return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (!alphanumeric(entry[i]))
            return false;
    return true;
}

std::vector<std::string> temporaries_of(const std::string &path)
{
    std::vector<std::string> found;
    DIR *dir = ::opendir(directory_of(path).c_str());
    if (dir == nullptr)
        return found;
    const std::string base = base_name(path);
    while (const dirent *entry = ::readdir(dir))
        if (temporary_of(entry->d_name, base))
            found.push_back(directory_of(path) + "/" + entry->d_name);
    ::closedir(dir);
    return found;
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
    // sizeof counts the terminating NUL, so temp_path.data() is a C string that mkstemp rewrites
    // in place.
    temp_path.insert(temp_path.end(), kTemporarySuffix,
                     kTemporarySuffix + sizeof(kTemporarySuffix));
    UniqueFd fd(::mkstemp(temp_path.data()));
    if (fd.get() < 0) {
        *problem = errno_text("cannot create a temporary file");
        return false;
    }
    // The cut leaves the bytes written so far in the temporary file and skips the rename, as a
    // crash at that point would.
    if (cut_after < text.size()) {
        fd_write_all(fd.get(), text.data(), cut_after);
        *problem = "write cut off";
        return false;
    }
    // mkstemp creates the file readable and writable by its owner only, so the mode of the file
    // being replaced is set before the rename.
    bool written = ::fchmod(fd.get(), file_mode(path)) == 0 &&
                   fd_write_all(fd.get(), text.data(), text.size()) && ::fsync(fd.get()) == 0;
    // release() hands the descriptor over to close here so that close's result, where delayed
    // write errors can appear, is checked and the descriptor is not closed twice.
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

bool param_file_keep_damaged(const std::string &path, std::string *kept_as, std::string *problem)
{
    const std::string base = path + ".damaged-" + utc_stamp();
    for (int attempt = 1; attempt <= kKeepAttempts; ++attempt) {
        // The first attempt uses the name without a suffix; later attempts add "-2" up to "-100",
        // and the loop moves on only while the name is taken.
        std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (keep_under(path, name)) {
            *kept_as = name;
            sync_directory(path);
            return true;
        }
        // A file that is not there counts as success, with *kept_as left empty.
        if (errno == ENOENT) {
            kept_as->clear();
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *problem = errno_text("cannot be kept beside itself");
    return false;
}

void param_file_remove_temporaries(const std::string &path)
{
    // The directory is read again under the lock; since a save holds the lock around its temporary
    // file, any match found then was left by a save that died.
    if (temporaries_of(path).empty())
        return; // no need for the lock (and its file) when there is nothing to remove
    ParamFileLock lock(path);
    if (!lock.held())
        return;
    for (const std::string &temporary : temporaries_of(path))
        ::unlink(temporary.c_str());
}
