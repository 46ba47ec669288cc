#pragma once
// The text of the store's INI file and the entries it holds. The store reads every
// text that iniparser reads, with the values that iniparser reads, and on top of
// that the escaped form of param_escape.h.

#include <map>
#include <string>

using param_map = std::map<std::string, std::string>;

// Reads every entry of `text` into *entries. False, with `problem` saying why and
// *entries untouched, when the text is damaged: iniparser cannot read it, a quoted
// value is not closed, or an escaped text stops before its end (what a write cut
// off inside a value leaves).
bool param_text_read(const std::string &text, param_map *entries, std::string *problem);

// The text of a file that holds `entries`; every line of it one that iniparser reads.
std::string param_text_write(const param_map &entries);
