#pragma once
// The store's INI file: reading it whole or not at all, and replacing it atomically.

#include "param_text.h"

#include <cstddef>
#include <string>

enum class param_file_state { whole, missing, damaged };

// Reads the file at `path` into *entries: whole (read), missing (entries then empty)
// or damaged (it cannot be read, or param_text_read refuses it; `problem` says why
// and *entries is untouched).
param_file_state param_file_load(const std::string &path, param_map *entries, std::string *problem);

// Writes `entries` to a temporary file beside `path` ("<path>.tmp-XXXXXX"), flushes
// it to disk and renames it over `path`. `cut_after` bytes at most are written; a
// shorter write stops there and leaves the temporary file behind, as a crash would
// (tests only). False, with `problem` set, when `path` does not now hold the entries.
bool param_file_save(const std::string &path, const param_map &entries, size_t cut_after,
                     std::string *problem);

// Keeps the file at `path` beside it as "<path>.damaged-<UTC time>" (with "-2",
// "-3", ... added when that name is taken: no file is ever replaced), before the
// file is saved over. True with the name in *kept_as, or with it empty when there is
// no file; false, with `problem` set, when it could not be kept.
bool param_file_keep_damaged(const std::string &path, std::string *kept_as, std::string *problem);

// Removes the temporary files that saves of the file at `path` left behind when
// they died; with the file's lock held, so that no save in progress loses its own.
void param_file_remove_temporaries(const std::string &path);
