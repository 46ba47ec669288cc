#pragma once
// What the store accepts as a key, and how an entry is written in its INI file:
// always so that iniparser, the reference reader, reads back the same key and text.
// iniparser folds keys to lower case, strips blanks around section and entry names,
// ends an entry name at its first '=' and a section name at its first ']', and reads
// lines of at most kIniLineMax characters.

#include <string>

// The longest line iniparser reads, without its line end.
constexpr size_t kIniLineMax = 1022;

// The longest key: leaves room on a line for the entry's '=' and a piece of its text.
constexpr size_t kParamKeyMax = 1000;

// The key as the store keeps it, in lower case; empty when no line of the file could
// carry it.
std::string param_key_normalise(const char *key);

// The section (possibly empty: entries before the first section heading) and entry
// name under which a normalised key is written.
void param_key_split(const std::string &key, std::string *section, std::string *name);

// The line or lines of one entry, each with its line end. A text that a quoted
// value cannot carry is escaped (see param_escape.h).
std::string param_entry_lines(const std::string &name, const std::string &value);
