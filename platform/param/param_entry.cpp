#include "param_entry.h"

#include <cstring>

namespace {

// Characters that the INI syntax gives a meaning to inside a key.
constexpr const char kKeyReserved[] = "[]=;#\"'\\";

bool key_char_allowed(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u > ' ' && u < 0x7f && std::strchr(kKeyReserved, c) == nullptr;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string param_key_normalise(const char *key)
{
    if (key == nullptr)
        return {};
    size_t length = std::strlen(key);
    if (length == 0 || length > kParamKeyMax)
        return {};
    std::string normal;
    normal.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (!key_char_allowed(key[i]))
            return {};
        normal += ascii_lower(key[i]);
    }
    size_t colon = normal.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == normal.size())
        return {};
    return normal;
}

bool param_value_valid(const char *value)
{
    if (value == nullptr || std::strlen(value) > kParamValueMax)
        return false;
    if (std::strpbrk(value, "\r\n") != nullptr)
        return false;
    return std::strchr(value, '"') == nullptr || std::strchr(value, '\'') == nullptr;
}

std::string param_key_section(const std::string &key)
{
    return key.substr(0, key.find(':'));
}

std::string param_key_name(const std::string &key)
{
    return key.substr(key.find(':') + 1);
}

std::string param_entry_line(const std::string &name, const std::string &value)
{
    char quote = value.find('"') == std::string::npos ? '"' : '\'';
    return name + " = " + quote + value + quote + "\n";
}
