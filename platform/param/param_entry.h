#pragma once
// What the store accepts as a key and a value: exactly what survives a round trip
// through its INI file, where the reader folds keys to lower case, splits them at
// the first ':' and reads lines of at most 1023 characters.

#include <string>

constexpr size_t kParamKeyMax = 127;
constexpr size_t kParamValueMax = 511;

// The key as the store keeps it, in lower case; empty when the key cannot be kept.
std::string param_key_normalise(const char *key);

// Whether `value` can be written to the file and read back unchanged.
bool param_value_valid(const char *value);

// Section of a normalised key (before the first ':') and entry name (after it).
std::string param_key_section(const std::string &key);
std::string param_key_name(const std::string &key);

// One entry line of the file, `name = "value"` with a line end, the value quoted
// with the kind of quote that it does not contain.
std::string param_entry_line(const std::string &name, const std::string &value);
