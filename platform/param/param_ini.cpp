/*
 * Reads INI text in the form the store writes it. ini_lines splits the text into logical lines,
 * joining a line that ends in a backslash with the next one. ini_line_parse classifies each line
 * as blank, comment, section, entry or other, and ini_quoted_value takes an entry's value from
 * between its quotes. Names are stripped of blanks and folded to lower case.
 */
#include "param_ini.h"

namespace {

std::string strip(const std::string &text)
{
    size_t first = 0;
    while (first < text.size() && ini_blank(text[first]))
        ++first;
    size_t end = text.size();
    while (end > first && ini_blank(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

std::string strip_end(const std::string &text)
{
    size_t end = text.size();
    while (end > 0 && ini_blank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

} // namespace

bool ini_blank(char c)
{
    // Matches space and tab through carriage return: tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string ini_lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::vector<std::string> ini_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string joined;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        joined = strip_end(joined + text.substr(start, end - start));
        start = end + 1;
        if (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            continue;
        }
        lines.push_back(joined);
        joined.clear();
    }
    // Text that ends in a continued line still yields that line.
    if (!joined.empty())
        lines.push_back(joined);
    return lines;
}

ini_line ini_line_parse(const std::string &raw)
{
    std::string line = strip(raw);
    if (line.empty())
        return {ini_line_kind::blank, {}, {}};
    if (line[0] == ';' || line[0] == '#')
        return {ini_line_kind::comment, {}, {}};
    if (line[0] == '[' && line.back() == ']')
        return {ini_line_kind::section, ini_lower(strip(line.substr(1, line.find(']') - 1))), {}};
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
        return {ini_line_kind::other, {}, {}};
    std::string rest = line.substr(equals + 1);
    rest.erase(0, rest.find_first_not_of(" \t\n\v\f\r"));
    return {ini_line_kind::entry, ini_lower(strip(line.substr(0, equals))), rest};
}

bool ini_quoted_value(const std::string &rest, std::string *value)
{
    if (rest.empty() || (rest[0] != '"' && rest[0] != '\''))
        return false;
    // Without a closing quote, the value runs to the end of the line.
    size_t close = rest.find(rest[0], 1);
    *value = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    return true;
}
