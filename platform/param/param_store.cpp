// The store itself: entries in memory, loaded at first use, saved on every set.

#include "param_entry.h"
#include "param_file.h"
#include "param_lock.h"
#include "param_testing.h"
#include "rk_param.h"

#include "fault_inject.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr size_t kNoCut = static_cast<size_t>(-1);

struct ParamStore {
    std::mutex mutex; // guards every member; callers may be on any thread
    bool loaded = false;
    std::string path; // empty: the store lives in memory only
    param_map entries;
    // Keys set in this process since its last save: a save writes them over what
    // the file holds by then, which other processes may have changed.
    std::set<std::string> unsaved;
    // Every text handed out by rk_param_get_string. It only grows, so the
    // pointers stay valid whatever later sets do.
    std::set<std::string> handed_out;
    size_t cut_next_save = kNoCut;
    bool save_failure_reported = false;
};

ParamStore &param_store()
{
    static ParamStore store;
    return store;
}

// Called with the lock held, before any entry is read or written.
void ensure_loaded(ParamStore &store)
{
    if (store.loaded)
        return;
    store.loaded = true;
    const char *path = std::getenv("PANEL_PARAM_FILE");
    store.path = path != nullptr ? path : "";
    if (store.path.empty())
        return;
    param_file_remove_temporaries(store.path);
    std::string problem;
    if (param_file_load(store.path, &store.entries, &problem) == param_file_state::damaged)
        std::fprintf(stderr, "rk_param: %s %s; starting with no values\n", store.path.c_str(),
                     problem.c_str());
}

// Called with the lock held. A file that cannot be read is never saved over: it is
// kept beside itself first, and that is reported.
bool keep_damaged(const ParamStore &store, const std::string &why, std::string *problem)
{
    std::string kept_as;
    if (!param_file_keep_damaged(store.path, &kept_as, problem))
        return false;
    if (!kept_as.empty())
        std::fprintf(stderr, "rk_param: %s %s; kept as %s\n", store.path.c_str(), why.c_str(),
                     kept_as.c_str());
    return true;
}

// Called with both locks held. What the file holds now, or what this process last
// knew of it when it cannot be read, with this process's unsaved sets over it.
bool merge_with_file(const ParamStore &store, param_map *merged, std::string *problem)
{
    std::string why;
    if (param_file_load(store.path, merged, &why) == param_file_state::damaged) {
        if (!keep_damaged(store, why, problem))
            return false;
        *merged = store.entries;
    }
    for (const std::string &key : store.unsaved)
        (*merged)[key] = store.entries.at(key);
    return true;
}

// Called with the lock held. The file lock keeps other processes from replacing the
// file between the merge's read and the rename. A failing file is reported once
// until a save succeeds again, so a read-only location does not flood standard
// error; the unsaved sets then wait for the next save.
bool save(ParamStore &store)
{
    if (store.path.empty()) {
        store.unsaved.clear();
        return true;
    }
    size_t cut = store.cut_next_save;
    store.cut_next_save = kNoCut;
    ParamFileLock lock(store.path);
    std::string problem = lock.problem();
    param_map merged;
    if (lock.held() && merge_with_file(store, &merged, &problem) &&
        param_file_save(store.path, merged, cut, &problem)) {
        store.entries.swap(merged);
        store.unsaved.clear();
        store.save_failure_reported = false;
        return true;
    }
    if (!store.save_failure_reported)
        std::fprintf(stderr, "rk_param: %s %s\n", store.path.c_str(), problem.c_str());
    store.save_failure_reported = true;
    return false;
}

// The stored text of `key`, copied to `value`; false when it is missing, the
// key is not one the store can hold, or a fault is armed for `op`.
bool lookup(const char *op, const char *key, std::string *value)
{
    if (fault_take(op, nullptr))
        return false;
    std::string normal = param_key_normalise(key);
    if (normal.empty())
        return false;
    ParamStore &store = param_store();
    std::lock_guard<std::mutex> lock(store.mutex);
    ensure_loaded(store);
    auto it = store.entries.find(normal);
    if (it == store.entries.end())
        return false;
    *value = it->second;
    return true;
}

int store_text(const char *op, const char *key, const char *value)
{
    long long code = 0;
    if (fault_take(op, &code))
        return static_cast<int>(code);
    std::string normal = param_key_normalise(key);
    if (normal.empty() || value == nullptr)
        return -1;
    ParamStore &store = param_store();
    std::lock_guard<std::mutex> lock(store.mutex);
    ensure_loaded(store);
    store.entries[normal] = value;
    store.unsaved.insert(normal);
    return save(store) ? 0 : -1;
}

// Strict decimal: optional sign and digits only, within 32 bits.
bool parse_int(const std::string &text, int *value)
{
    if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos)
        return false;
    errno = 0;
    char *end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

} // namespace

int rk_param_get_int(const char *key, int default_value)
{
    std::string text;
    int value = 0;
    if (lookup("rk_param_get_int", key, &text) && parse_int(text, &value))
        return value;
    return default_value;
}

const char *rk_param_get_string(const char *key, const char *default_value)
{
    std::string text;
    if (!lookup("rk_param_get_string", key, &text))
        return default_value;
    ParamStore &store = param_store();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.handed_out.insert(text).first->c_str();
}

int rk_param_set_int(const char *key, int value)
{
    return store_text("rk_param_set_int", key, std::to_string(value).c_str());
}

int rk_param_set_string(const char *key, const char *value)
{
    return store_text("rk_param_set_string", key, value);
}

void param_testing_restart(void)
{
    ParamStore &store = param_store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.loaded = false;
    store.path.clear();
    store.entries.clear();
    store.unsaved.clear();
    store.handed_out.clear();
    store.cut_next_save = kNoCut;
    store.save_failure_reported = false;
}

void param_testing_cut_next_save(size_t bytes)
{
    ParamStore &store = param_store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.cut_next_save = bytes;
}
