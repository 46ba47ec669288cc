#pragma once
// The lines of an INI file as iniparser takes them, for the checks and the escaped
// values that the store adds to iniparser's own reading.

#include <string>
#include <vector>

enum class ini_line_kind { blank, comment, section, entry, other };

struct ini_line {
    ini_line_kind kind;
    std::string name; // section: its name (empty for "[]", which keeps the section
                      // before it); entry: the entry's name; both in lower case
    std::string rest; // entry: what follows the first '=', leading blanks dropped
};

// The blanks that iniparser strips: what isspace() takes in the C locale.
bool ini_blank(char c);

// `text` folded to lower case as iniparser folds keys: ASCII letters only.
std::string ini_lower(std::string text);

// The file's lines with their line ends and trailing blanks dropped and a line that
// ends in a backslash joined to the next, as iniparser joins them.
std::vector<std::string> ini_lines(const std::string &text);

ini_line ini_line_parse(const std::string &line);

// The value that iniparser reads from an entry's `rest` when it starts with a quote:
// the text up to the next such quote. False when the value is not quoted.
bool ini_quoted_value(const std::string &rest, std::string *value);
