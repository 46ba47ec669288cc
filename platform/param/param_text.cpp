#include "param_text.h"

#include "param_entry.h"
#include "param_escape.h"
#include "param_ini.h"
#include "param_io.h"

#include <iniparser.h>

#include <sys/mman.h>
#include <vector>

namespace {

// iniparser reports syntax errors itself; the store reports them once, its way.
int quiet_errors(const char *, ...)
{
    return 0;
}

// iniparser reads only named files: it parses the very bytes checked here from a
// memory file.
dictionary *iniparser_read(const std::string &text, std::string *problem)
{
    UniqueFd memory(::memfd_create("rk_param", MFD_CLOEXEC));
    if (memory.get() < 0 || !fd_write_all(memory.get(), text.data(), text.size())) {
        *problem = "cannot be parsed: no memory for a copy";
        return nullptr;
    }
    iniparser_set_error_callback(quiet_errors);
    dictionary *dict = iniparser_load(("/proc/self/fd/" + std::to_string(memory.get())).c_str());
    if (dict == nullptr)
        *problem = "has a syntax error";
    return dict;
}

// A quoted value whose closing quote is missing is what a write cut off inside a
// line leaves; iniparser would take the rest of the line as the value.
bool quotes_closed(const std::vector<std::string> &lines)
{
    for (const std::string &raw : lines) {
        ini_line line = ini_line_parse(raw);
        if (line.kind == ini_line_kind::entry && !line.rest.empty() &&
            (line.rest[0] == '"' || line.rest[0] == '\'') &&
            line.rest.find(line.rest[0], 1) == std::string::npos)
            return false;
    }
    return true;
}

param_map dictionary_entries(const dictionary *dict)
{
    param_map entries;
    for (ssize_t i = 0; i < dict->size; ++i)
        if (dict->key[i] != nullptr && dict->val[i] != nullptr) // not a section heading
            entries[dict->key[i]] = dict->val[i];
    return entries;
}

// An escaped text whose pieces are being gathered.
struct EscapedText {
    std::string text;
    std::string last_piece; // what iniparser reads for the entry if this is its last line
    bool open = false;      // the text goes on in the next line
    bool valid = true;
};

// Whether `line` carries a piece of an escaped text, and which.
bool escaped_piece(const ini_line &line, std::string *piece)
{
    return !line.rest.empty() && line.rest[0] == '"' && ini_quoted_value(line.rest, piece) &&
           piece->compare(0, sizeof(kParamEscapeMark) - 1, kParamEscapeMark) == 0;
}

// Gathers the escaped texts of the file by key. An entry written again later in
// plain form keeps the plain text, as it does for iniparser. False when a text's
// pieces stop before its end.
bool gather_escaped(const std::vector<std::string> &lines,
                    std::map<std::string, EscapedText> *escaped)
{
    std::string section;
    EscapedText *open = nullptr;
    for (const std::string &raw : lines) {
        ini_line line = ini_line_parse(raw);
        if (line.kind == ini_line_kind::section && !line.name.empty())
            section = line.name;
        if (line.kind != ini_line_kind::entry)
            continue;
        std::string key = section + ":" + line.name;
        std::string piece;
        bool marked = escaped_piece(line, &piece);
        if (open != nullptr && (!marked || open != &(*escaped)[key]))
            return false;
        if (!marked) {
            escaped->erase(key);
            continue;
        }
        EscapedText &entry = (*escaped)[key];
        if (open == nullptr)
            entry = EscapedText{};
        entry.valid = entry.valid && param_escape_decode(piece, &entry.text, &entry.open);
        entry.last_piece = piece;
        open = entry.open ? &entry : nullptr;
    }
    return open == nullptr;
}

// Replaces every entry that the file writes in escaped form with its text; iniparser
// has read each of those entries as its last piece. A piece that does not decode
// leaves the entry as iniparser read it.
void take_escaped(const std::map<std::string, EscapedText> &escaped, param_map *entries)
{
    for (const auto &entry : escaped) {
        auto it = entries->find(entry.first);
        if (entry.second.valid && it != entries->end() && it->second == entry.second.last_piece)
            it->second = entry.second.text;
    }
}

} // namespace

bool param_text_read(const std::string &text, param_map *entries, std::string *problem)
{
    std::vector<std::string> lines = ini_lines(text);
    if (!quotes_closed(lines)) {
        *problem = "is cut off: a quoted value is not closed";
        return false;
    }
    std::map<std::string, EscapedText> escaped;
    if (!gather_escaped(lines, &escaped)) {
        *problem = "is cut off inside an escaped value";
        return false;
    }
    dictionary *dict = iniparser_read(text, problem);
    if (dict == nullptr)
        return false;
    param_map taken = dictionary_entries(dict);
    iniparser_freedict(dict);
    take_escaped(escaped, &taken);
    entries->swap(taken);
    return true;
}

// Sections in the order in which their first keys come; entries before the first
// section heading first, since no heading can name their empty section.
std::string param_text_write(const param_map &entries)
{
    std::vector<std::string> order{""};
    std::map<std::string, std::string> lines;
    for (const auto &entry : entries) {
        std::string section, name;
        param_key_split(entry.first, &section, &name);
        if (lines.find(section) == lines.end() && !section.empty())
            order.push_back(section);
        lines[section] += param_entry_lines(name, entry.second);
    }
    std::string text = lines[""];
    for (size_t i = 1; i < order.size(); ++i)
        text += (text.empty() ? "[" : "\n[") + order[i] + "]\n" + lines[order[i]];
    return text;
}
