#pragma once
// The store's INI file: reading it whole or not at all, and replacing it atomically.

#include <cstddef>
#include <map>
#include <string>

using param_map = std::map<std::string, std::string>;

// Reads the file at `path` into `entries`. True when the file was read whole, or
// does not exist (entries then empty). False, with `problem` saying why and
// `entries` untouched, when it cannot be read, is cut off (its last line has no
// line end, or a quoted value is not closed), has a syntax error, or holds an
// entry that the store could not keep.
bool param_file_load(const std::string &path, param_map *entries, std::string *problem);

// Writes `entries` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. `cut_after` bytes at most are written; a shorter write
// stops there and leaves the temporary file behind, as a crash would (tests only).
// False, with `problem` set, when `path` does not now hold the entries.
bool param_file_save(const std::string &path, const param_map &entries, size_t cut_after,
                     std::string *problem);
