#include "param_entry.h"

#include "param_escape.h"
#include "param_ini.h"

#include <cstring>
#include <vector>

namespace {

bool ends_blank(const std::string &text)
{
    return ini_blank(text.front()) || ini_blank(text.back());
}

// A heading "[section]" reads back as the section; an empty one is written as no
// heading at all, before the first one.
bool section_writable(const std::string &section)
{
    return section.empty() || (section.find(']') == std::string::npos && !ends_blank(section));
}

// "name = ..." reads back as the name unless it starts a comment.
bool name_writable(const std::string &name)
{
    return !name.empty() && name.find('=') == std::string::npos && !ends_blank(name) &&
           name.front() != ';' && name.front() != '#';
}

// The first ':' that splits the key into a section and a name the file can carry;
// npos when none does.
size_t key_split_at(const std::string &key)
{
    for (size_t colon = key.find(':'); colon != std::string::npos;
         colon = key.find(':', colon + 1)) {
        if (section_writable(key.substr(0, colon)) && name_writable(key.substr(colon + 1)))
            return colon;
    }
    return std::string::npos;
}

// " = " and the two quotes around the value.
constexpr size_t kEntryFrame = 5;

} // namespace

std::string param_key_normalise(const char *key)
{
    if (key == nullptr)
        return {};
    size_t length = std::strlen(key);
    if (length == 0 || length > kParamKeyMax || std::strchr(key, '\n') != nullptr)
        return {};
    std::string normal = ini_lower(key);
    return key_split_at(normal) == std::string::npos ? std::string() : normal;
}

void param_key_split(const std::string &key, std::string *section, std::string *name)
{
    size_t colon = key_split_at(key);
    *section = key.substr(0, colon);
    *name = key.substr(colon + 1);
}

std::string param_entry_lines(const std::string &name, const std::string &value)
{
    if (param_value_plain(value) && name.size() + kEntryFrame + value.size() <= kIniLineMax) {
        char quote = value.find('"') == std::string::npos ? '"' : '\'';
        return name + " = " + quote + value + quote + "\n";
    }
    size_t used = name.size() + kEntryFrame;
    size_t room = used < kIniLineMax ? kIniLineMax - used : 0;
    std::string lines;
    for (const std::string &piece : param_escape_pieces(value, room))
        lines += name + " = \"" + piece + "\"\n";
    return lines;
}
