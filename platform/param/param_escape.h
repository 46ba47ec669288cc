#pragma once
// The escaped form of texts that an INI value cannot carry as they are: line ends,
// both kinds of quote, or more than fits on one line of the file. Such a text is
// written as one or more double-quoted values of the same entry, each starting with
// the mark "\:"; inside, "\\" stands for a backslash, "\n" and "\r" for line ends and
// "\x22" for a double quote, and a piece that ends in a single backslash goes on in
// the next line. iniparser reads each such line as the text between its quotes.

#include <string>
#include <vector>

constexpr char kParamEscapeMark[] = "\\:";

// Whether `value` reads back unchanged from a quoted value (not its line's length).
bool param_value_plain(const std::string &value);

// The pieces of `value` in escaped form, mark included, each at most `room`
// characters long (at least one escape sequence's worth).
std::vector<std::string> param_escape_pieces(const std::string &value, size_t room);

// Appends the text of one piece (mark included) to *text. False when `piece` is not in
// escaped form. *continued: the text goes on in the entry's next piece.
bool param_escape_decode(const std::string &piece, std::string *text, bool *continued);
