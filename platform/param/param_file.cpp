#include "param_file.h"

#include "param_entry.h"
#include "param_escape.h"
#include "param_ini.h"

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
        if (param_key_normalise(dict->key[i]) != dict->key[i]) {
            *problem = std::string("entry \"") + dict->key[i] + "\" cannot be kept";
            return false;
        }
        taken[dict->key[i]] = dict->val[i];
    }
    entries->swap(taken);
    return true;
}

// An escaped text whose pieces are being gathered.
struct EscapedText {
    std::string text;
    std::string last_piece; // what iniparser reads for the entry if this is its last line
    bool open = false;      // the text goes on in the next line
    bool valid = true;
};

// Whether `line` carries a piece of an escaped text, and which.
bool escaped_piece(const ini_line &line, std::string *piece)
{
    return line.rest[0] == '"' && ini_quoted_value(line.rest, piece) &&
           piece->compare(0, sizeof(kParamEscapeMark) - 1, kParamEscapeMark) == 0;
}

// Gathers the escaped texts of the file by key. An entry written again later in
// plain form keeps the plain text, as it does for iniparser. False when a text's
// pieces stop before its end.
bool gather_escaped(const std::string &text, std::map<std::string, EscapedText> *escaped)
{
    std::string section;
    EscapedText *open = nullptr;
    for (const std::string &raw : ini_lines(text)) {
        ini_line line = ini_line_parse(raw);
        if (line.kind == ini_line_kind::section && !line.name.empty())
            section = line.name;
        if (line.kind != ini_line_kind::entry)
            continue;
        std::string key = section + ":" + line.name;
        std::string piece;
        bool marked = escaped_piece(line, &piece);
        if (open != nullptr && (!marked || open != &(*escaped)[key]))
            return false;
        if (!marked) {
            escaped->erase(key);
            continue;
        }
        EscapedText &entry = (*escaped)[key];
        if (open == nullptr)
            entry = EscapedText{};
        entry.valid = entry.valid && param_escape_decode(piece, &entry.text, &entry.open);
        entry.last_piece = piece;
        open = entry.open ? &entry : nullptr;
    }
    return open == nullptr;
}

// Replaces every entry that the file writes in escaped form with its text; iniparser
// has read each of those entries as its last piece. A piece that does not decode
// leaves the entry as iniparser read it.
bool take_escaped(const std::string &text, param_map *entries, std::string *problem)
{
    std::map<std::string, EscapedText> escaped;
    if (!gather_escaped(text, &escaped)) {
        *problem = "is cut inside an escaped value";
        return false;
    }
    for (const auto &entry : escaped) {
        auto it = entries->find(entry.first);
        if (entry.second.valid && it != entries->end() && it->second == entry.second.last_piece)
            it->second = entry.second.text;
    }
    return true;
}

// Sections in the order in which their first keys come; entries before the first
// section heading first, since no heading can name their empty section.
std::string file_text(const param_map &entries)
{
    std::vector<std::string> order{""};
    std::map<std::string, std::string> lines;
    for (const auto &entry : entries) {
        std::string section, name;
        param_key_split(entry.first, &section, &name);
        if (lines.find(section) == lines.end() && !section.empty())
            order.push_back(section);
        lines[section] += param_entry_lines(name, entry.second);
    }
    std::string text = lines[""];
    for (size_t i = 1; i < order.size(); ++i)
        text += (text.empty() ? "[" : "\n[") + order[i] + "]\n" + lines[order[i]];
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
    param_map taken;
    bool whole = take_entries(dict, &taken, problem) && take_escaped(text, &taken, problem);
    iniparser_freedict(dict);
    if (whole)
        entries->swap(taken);
    return whole;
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
