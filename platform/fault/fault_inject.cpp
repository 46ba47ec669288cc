#include "fault_inject.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct ArmedFault {
    long long code;
    unsigned skip_calls;
};

// Guards g_faults; g_armed mirrors its size so that the common case (nothing armed)
// takes no lock on the stand-ins' hot paths.
std::mutex g_fault_mutex;
std::unordered_map<std::string, std::deque<ArmedFault>> g_faults;
std::atomic<unsigned> g_armed{0};

// Arms "op=code[:skip]" entries separated by commas, numbers in C notation.
void arm_faults_from_text(const char *text)
{
    while (*text != '\0') {
        const char *end = text + std::strcspn(text, ",");
        const char *equals = static_cast<const char *>(std::memchr(text, '=', end - text));
        if (equals != nullptr && equals > text) {
            char *rest = nullptr;
            long long code = std::strtoll(equals + 1, &rest, 0);
            unsigned skip = rest < end && *rest == ':'
                                ? static_cast<unsigned>(std::strtoul(rest + 1, nullptr, 0))
                                : 0;
            fault_inject(std::string(text, equals).c_str(), code, skip);
        }
        text = *end == ',' ? end + 1 : end;
    }
}

// A program run as a separate process (end-to-end tests) gets its faults from
// PANEL_FAULTS, read once when it loads, e.g. PANEL_FAULTS="RK_MPI_SYS_Init=0xA0028010".
const bool g_env_faults_armed = [] {
    const char *text = std::getenv("PANEL_FAULTS");
    if (text != nullptr)
        arm_faults_from_text(text);
    return true;
}();

} // namespace

void fault_inject(const char *op, long long code, unsigned skip_calls)
{
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_faults[op].push_back({code, skip_calls});
    g_armed.fetch_add(1);
}

bool fault_take(const char *op, long long *code)
{
    if (g_armed.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    auto it = g_faults.find(op);
    if (it == g_faults.end() || it->second.empty())
        return false;
    ArmedFault &next = it->second.front();
    if (next.skip_calls > 0) {
        --next.skip_calls;
        return false;
    }
    if (code != nullptr)
        *code = next.code;
    it->second.pop_front();
    if (it->second.empty())
        g_faults.erase(it);
    g_armed.fetch_sub(1);
    return true;
}

void fault_clear_all()
{
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_faults.clear();
    g_armed.store(0);
}

unsigned fault_pending()
{
    return g_armed.load();
}
