#pragma once
// The key/value parameter store.
//
// A key names a section and an entry, separated by the first ':'
// ("isp.0.adjustment:contrast" is entry "contrast" of section "isp.0.adjustment").
// Keys are folded to lower case. The values live in the INI file named by the
// environment variable PANEL_PARAM_FILE, read at the first call; every set writes
// the whole file again atomically (a temporary file beside it, then a rename), so
// the file always holds either the old or the new values. Without the variable the
// store lives in memory only. A file that cannot be read whole is reported once on
// standard error and the store starts empty.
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

// Stores `value` (in decimal) under `key`. 0 on success; -1 for a key that the
// store cannot hold (empty, longer than 127 characters, without a section and an
// entry name around ':', or with blanks, control characters or any of []=;#"'\),
// and -1 when the file could not be written (the value is kept in memory then).
int rk_param_set_int(const char *key, int value);

// Stores a copy of `value` under `key`; results as rk_param_set_int. Also -1 for
// a null value, one longer than 511 characters, one with a line end, or one that
// holds both kinds of quote.
int rk_param_set_string(const char *key, const char *value);

#ifdef __cplusplus
}
#endif
