#pragma once
// The key/value parameter store.
//
// A key names a section and an entry, separated by a ':'
// ("isp.0.adjustment:contrast" is entry "contrast" of section "isp.0.adjustment").
// Keys are folded to lower case, as iniparser folds them. The values live in the INI
// file named by the environment variable PANEL_PARAM_FILE, read at the first call;
// every set writes the whole file again atomically (a temporary file beside it, then
// a rename), so the file always holds either the old or the new values. Without the
// variable the store lives in memory only.
//
// The store reads every file that iniparser reads, with the values that iniparser
// reads. A file that cannot be read (cut inside a value, an unclosed quote, a syntax
// error) is reported once on standard error and the store starts empty; before a
// save would replace it, it is kept beside itself as "<file>.damaged-<UTC time>"
// (never over an existing file), and that is reported too.
//
// Several processes may use one file. A save takes an advisory lock (flock on
// "<file>.lock", beside the file), reads the file again, writes the keys that this
// process has set since its last save over what the file holds by then, renames the
// new file into place and unlocks; so no process loses another's settings, and after
// a save this process sees the others' settings too.
//
// The temporary files of saves that died before their rename ("<file>.tmp-XXXXXX")
// are removed at the next load.
//
// All functions are thread-safe.

#ifdef __cplusplus
extern "C" {
#endif

// The int stored under `key`, or `default_value` when the key is missing or its
// value is no 32-bit decimal integer.
int rk_param_get_int(const char *key, int default_value);

// The text stored under `key`, or `default_value` when it is missing. The store
// owns the text: it stays valid and unchanged for the rest of the process, also
// after later sets of the same key.
const char *rk_param_get_string(const char *key, const char *default_value);

// Stores `value` (in decimal) under `key`. 0 on success; -1 for a key that no line of
// the file could carry (see below), and -1 when the file could not be written (the
// value is kept in memory then and written with the next set).
//
// A key names a section and an entry around one of its ':'. Refused are keys that
// are empty or longer than 1000 characters, hold a line end, or have no ':' at which
// the part before it can be a section name (empty, or without ']' and without blanks
// at its ends) and the part after it an entry name (not empty, without '=', without
// blanks at its ends, not starting with ';' or '#'). An empty section stands for the
// entries that a file holds before its first section heading.
int rk_param_set_int(const char *key, int value);

// Stores a copy of `value` under `key`; results as rk_param_set_int, and -1 for a
// null value. Every text is kept exactly: one that a quoted INI value cannot carry
// (line ends, both kinds of quote, too long for a line) is written in an escaped form
// that the store reads back unchanged.
int rk_param_set_string(const char *key, const char *value);

#ifdef __cplusplus
}
#endif
