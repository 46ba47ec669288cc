#include "param_file.h"

#include "param_entry.h"

#include <iniparser.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// iniparser reports syntax errors itself; the store reports them once, its way.
int quiet_errors(const char *, ...)
{
    return 0;
}

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    int get() const { return fd_; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool read_all(int fd, std::string *text)
{
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text->append(chunk, static_cast<size_t>(n));
    }
}

bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A quoted value whose closing quote is missing is what a write cut off inside a
// line leaves; iniparser would take the rest of the line as the value.
bool line_complete(const std::string &line)
{
    size_t equals = line.find('=');
    size_t first = line.find_first_not_of(" \t");
    if (equals == std::string::npos || first == std::string::npos || line[first] == '[' ||
        line[first] == ';' || line[first] == '#')
        return true;
    size_t open = line.find_first_not_of(" \t", equals + 1);
    if (open == std::string::npos || (line[open] != '"' && line[open] != '\''))
        return true;
    size_t close = line.find_last_not_of(" \t\r");
    return close > open && line[close] == line[open];
}

bool text_complete(const std::string &text)
{
    if (!text.empty() && text.back() != '\n')
        return false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (!line_complete(text.substr(start, end - start)))
            return false;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return true;
}

// Takes every entry of the parsed file, or none when one of them cannot be kept.
bool take_entries(const dictionary *dict, param_map *entries, std::string *problem)
{
    param_map taken;
    for (ssize_t i = 0; i < dict->size; ++i) {
        if (dict->key[i] == nullptr || dict->val[i] == nullptr)
            continue; // a free slot or a section heading
        if (param_key_normalise(dict->key[i]) != dict->key[i] ||
            !param_value_valid(dict->val[i])) {
            *problem = std::string("entry \"") + dict->key[i] + "\" cannot be kept";
            return false;
        }
        taken[dict->key[i]] = dict->val[i];
    }
    entries->swap(taken);
    return true;
}

std::string file_text(const param_map &entries)
{
    std::string text;
    std::string section;
    for (const auto &entry : entries) {
        std::string entry_section = param_key_section(entry.first);
        if (entry_section != section) {
            text += (text.empty() ? "[" : "\n[") + entry_section + "]\n";
            section = entry_section;
        }
        text += param_entry_line(param_key_name(entry.first), entry.second);
    }
    return text;
}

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

bool param_file_load(const std::string &path, param_map *entries, std::string *problem)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT) {
        entries->clear();
        return true;
    }
    std::string text;
    if (fd.get() < 0 || !read_all(fd.get(), &text)) {
        *problem = errno_text("cannot be read");
        return false;
    }
    if (!text_complete(text)) {
        *problem = "is cut off";
        return false;
    }
    // Parse the very file that was checked, even if it is renamed over meanwhile.
    std::string same_file = "/proc/self/fd/" + std::to_string(fd.get());
    iniparser_set_error_callback(quiet_errors);
    dictionary *dict = iniparser_load(same_file.c_str());
    if (dict == nullptr) {
        *problem = "has a syntax error";
        return false;
    }
    bool taken = take_entries(dict, entries, problem);
    iniparser_freedict(dict);
    return taken;
}

bool param_file_save(const std::string &path, const param_map &entries, size_t cut_after,
                     std::string *problem)
{
    std::string text = file_text(entries);
    std::vector<char> temp_path(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    temp_path.insert(temp_path.end(), suffix, suffix + sizeof(suffix));
    UniqueFd fd(::mkstemp(temp_path.data()));
    if (fd.get() < 0) {
        *problem = errno_text("cannot create a temporary file");
        return false;
    }
    if (cut_after < text.size()) {
        write_all(fd.get(), text.data(), cut_after);
        *problem = "write cut off";
        return false;
    }
    bool written = ::fchmod(fd.get(), file_mode(path)) == 0 &&
                   write_all(fd.get(), text.data(), text.size()) && ::fsync(fd.get()) == 0;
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
