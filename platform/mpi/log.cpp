// The media framework's logger: level rules and one-line output.

#include "mpi_log.h"
#include "mpi_testing.h"
#include "sysroot.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr int kDefaultLevel = 4;
constexpr int kMaxLevel = 6;
constexpr long kRecheckNs = 1000000000L;

// Parses "0".."6" with optional blanks around it; -1 for anything else.
int parse_level(const char *text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    if (*text < '0' || *text > '0' + kMaxLevel)
        return -1;
    int level = *text++ - '0';
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return *text == '\0' ? level : -1;
}

int level_from_file()
{
    std::string path = sysroot_path("/tmp/rt_log_level");
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return -1;
    char text[32] = {};
    size_t n = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[n] = '\0';
    return n == sizeof(text) - 1 ? -1 : parse_level(text);
}

int level_from_env()
{
    const char *env = std::getenv("rt_log_level");
    if (env == nullptr)
        return -1;
    return parse_level(env);
}

int compute_level()
{
    int level = level_from_file();
    if (level < 0)
        level = level_from_env();
    return level < 0 ? kDefaultLevel : level;
}

long long now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The cached level and when it was read; any thread may refresh it.
std::mutex g_level_mutex;
int g_level = kDefaultLevel;
long long g_level_read_ns = 0;
bool g_level_known = false;

int current_level()
{
    std::lock_guard<std::mutex> lock(g_level_mutex);
    long long now = now_ns();
    if (!g_level_known || now - g_level_read_ns >= kRecheckNs) {
        g_level = compute_level();
        g_level_read_ns = now;
        g_level_known = true;
    }
    return g_level;
}

const char kLevelLetters[] = "NFEWIDV";

// True when only colour sequences and line ends follow `text`.
bool only_decoration_follows(const char *text)
{
    while (*text != '\0') {
        if (*text == '\33') {
            while (*text != '\0' && *text != 'm')
                ++text;
            if (*text == '\0')
                return true;
        } else if (*text != '\n' && *text != '\r') {
            return false;
        }
        ++text;
    }
    return true;
}

// One line per call: line ends at the end of a message (also inside its colour
// wrapper) are dropped, and any inside it become blanks.
void flatten_to_one_line(char *message)
{
    char *out = message;
    for (const char *in = message; *in != '\0'; ++in) {
        if (*in == '\n' || *in == '\r') {
            if (!only_decoration_follows(in + 1))
                *out++ = ' ';
            continue;
        }
        *out++ = *in;
    }
    *out = '\0';
}

} // namespace

void mpi_test_log_reload(void)
{
    std::lock_guard<std::mutex> lock(g_level_mutex);
    g_level_known = false;
}

extern "C" void RK_LOG(RK_S32 level, RK_U32 module, const char *fmt, const char *func, RK_U32 line,
                       ...)
{
    (void)module;
    if (level < 0 || level > current_level() || fmt == nullptr)
        return;
    char message[1024];
    va_list args;
    va_start(args, line);
    int n = std::vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);
    if (n < 0)
        return;
    flatten_to_one_line(message);
    char out[1200];
    std::snprintf(out, sizeof(out), "[cmpi] %c %s(%u): %s\n", kLevelLetters[level],
                  func != nullptr ? func : "?", (unsigned)line, message);
    // One stdio call keeps the line whole and in order with the program's printf output.
    std::fputs(out, stdout);
    std::fflush(stdout);
}
